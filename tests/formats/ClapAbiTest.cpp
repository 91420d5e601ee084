// The CLAP declarations checked against the ABI's own numbers, written down here independently of
// ClapAbi.h: a wrong offset or ID string in the header would otherwise be shared, and hidden, by
// the module and the test host that both use it.

#include "ClapAbi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// One row of the layout table: a label, the number the compiler derives from ClapAbi.h, and the
// number the ABI fixes.
struct LayoutCase
{
    // Label for a failure message, such as "sizeof clap_version_t" or "clap_plugin_t::process",
    // made by stringizing the macro arguments.
    const char* what;
    // sizeof or offsetof, fixed at compile time from the header's declaration.
    size_t actual;
    // The values are those of a 64-bit target, where each pointer takes 8 bytes:
    // clap_plugin_entry_t::init sits at 16 and deinit at 24.
    size_t expected;
};

// The preprocessor turns the type name into a string literal and joins it to "sizeof " to make the
// label.
#define VYR_SIZE(type, bytes) LayoutCase { "sizeof " #type, sizeof (type), bytes }
// offsetof counts bytes from the start of the struct, padding included, so alignment gaps show up
// as well as field order.
#define VYR_OFFSET(type, field, bytes) LayoutCase { #type "::" #field, offsetof (type, field), bytes }

// Padding is checked along with order. clap_version_t is 12 bytes, so the first pointer after it
// is aligned up to 16, and three pointers at 16, 24 and 32 end clap_plugin_entry_t at 40. In
// clap_event_header_t, time at 4, the 16-bit space_id and type at 8 and 10, and flags at 12 fill
// 16 bytes with no gap.
const LayoutCase layoutCases[] = {
    VYR_SIZE (clap_version_t, 12),
    VYR_SIZE (clap_plugin_entry_t, 40),
    VYR_OFFSET (clap_plugin_entry_t, init, 16),
    VYR_OFFSET (clap_plugin_entry_t, deinit, 24),
    VYR_OFFSET (clap_plugin_entry_t, get_factory, 32),
    VYR_SIZE (clap_plugin_factory_t, 24),
    VYR_OFFSET (clap_plugin_factory_t, create_plugin, 16),
    VYR_SIZE (clap_plugin_descriptor_t, 88),
    VYR_OFFSET (clap_plugin_descriptor_t, id, 16),
    VYR_OFFSET (clap_plugin_descriptor_t, version, 64),
    VYR_OFFSET (clap_plugin_descriptor_t, features, 80),
    VYR_SIZE (clap_plugin_t, 96),
    VYR_OFFSET (clap_plugin_t, init, 16),
    VYR_OFFSET (clap_plugin_t, activate, 32),
    VYR_OFFSET (clap_plugin_t, start_processing, 48),
    VYR_OFFSET (clap_plugin_t, process, 72),
    VYR_OFFSET (clap_plugin_t, get_extension, 80),
    VYR_OFFSET (clap_plugin_t, on_main_thread, 88),
    VYR_SIZE (clap_host_t, 88),
    VYR_OFFSET (clap_host_t, host_data, 16),
    VYR_OFFSET (clap_host_t, get_extension, 56),
    VYR_OFFSET (clap_host_t, request_callback, 80),
    VYR_SIZE (clap_event_header_t, 16),
    VYR_OFFSET (clap_event_header_t, time, 4),
    VYR_OFFSET (clap_event_header_t, space_id, 8),
    VYR_OFFSET (clap_event_header_t, type, 10),
    VYR_OFFSET (clap_event_header_t, flags, 12),
    VYR_SIZE (clap_event_note_t, 40),
    VYR_OFFSET (clap_event_note_t, key, 24),
    VYR_OFFSET (clap_event_note_t, velocity, 32),
    VYR_SIZE (clap_event_param_value_t, 56),
    VYR_OFFSET (clap_event_param_value_t, param_id, 16),
    VYR_OFFSET (clap_event_param_value_t, cookie, 24),
    VYR_OFFSET (clap_event_param_value_t, note_id, 32),
    VYR_OFFSET (clap_event_param_value_t, key, 40),
    VYR_OFFSET (clap_event_param_value_t, value, 48),
    VYR_SIZE (clap_event_param_mod_t, 56),
    VYR_OFFSET (clap_event_param_mod_t, amount, 48),
    VYR_SIZE (clap_event_param_gesture_t, 20),
    VYR_OFFSET (clap_event_param_gesture_t, param_id, 16),
    VYR_SIZE (clap_event_transport_t, 104),
    VYR_OFFSET (clap_event_transport_t, flags, 16),
    VYR_OFFSET (clap_event_transport_t, song_pos_beats, 24),
    VYR_OFFSET (clap_event_transport_t, tempo, 40),
    VYR_OFFSET (clap_event_transport_t, bar_start, 88),
    VYR_OFFSET (clap_event_transport_t, bar_number, 96),
    VYR_OFFSET (clap_event_transport_t, tsig_num, 100),
    VYR_SIZE (clap_event_midi_t, 24),
    VYR_OFFSET (clap_event_midi_t, port_index, 16),
    VYR_OFFSET (clap_event_midi_t, data, 18),
    VYR_SIZE (clap_event_midi_sysex_t, 40),
    VYR_OFFSET (clap_event_midi_sysex_t, buffer, 24),
    VYR_SIZE (clap_input_events_t, 24),
    VYR_SIZE (clap_output_events_t, 16),
    VYR_SIZE (clap_audio_buffer_t, 32),
    VYR_OFFSET (clap_audio_buffer_t, channel_count, 16),
    VYR_OFFSET (clap_audio_buffer_t, latency, 20),
    VYR_OFFSET (clap_audio_buffer_t, constant_mask, 24),
    VYR_SIZE (clap_process_t, 64),
    VYR_OFFSET (clap_process_t, frames_count, 8),
    VYR_OFFSET (clap_process_t, transport, 16),
    VYR_OFFSET (clap_process_t, audio_outputs, 32),
    VYR_OFFSET (clap_process_t, audio_inputs_count, 40),
    VYR_OFFSET (clap_process_t, in_events, 48),
    VYR_OFFSET (clap_process_t, out_events, 56),
    VYR_SIZE (clap_istream_t, 16),
    VYR_SIZE (clap_ostream_t, 16),
    VYR_SIZE (clap_audio_port_info_t, 288),
    VYR_OFFSET (clap_audio_port_info_t, name, 4),
    VYR_OFFSET (clap_audio_port_info_t, flags, 260),
    VYR_OFFSET (clap_audio_port_info_t, channel_count, 264),
    VYR_OFFSET (clap_audio_port_info_t, port_type, 272),
    VYR_OFFSET (clap_audio_port_info_t, in_place_pair, 280),
    VYR_SIZE (clap_audio_ports_config_t, 304),
    VYR_OFFSET (clap_audio_ports_config_t, input_port_count, 260),
    VYR_OFFSET (clap_audio_ports_config_t, has_main_input, 268),
    VYR_OFFSET (clap_audio_ports_config_t, main_input_channel_count, 272),
    VYR_OFFSET (clap_audio_ports_config_t, main_input_port_type, 280),
    VYR_OFFSET (clap_audio_ports_config_t, has_main_output, 288),
    VYR_OFFSET (clap_audio_ports_config_t, main_output_channel_count, 292),
    VYR_OFFSET (clap_audio_ports_config_t, main_output_port_type, 296),
    VYR_SIZE (clap_plugin_audio_ports_config_t, 24),
    VYR_SIZE (clap_note_port_info_t, 268),
    VYR_OFFSET (clap_note_port_info_t, name, 12),
    VYR_SIZE (clap_param_info_t, 1320),
    VYR_OFFSET (clap_param_info_t, flags, 4),
    VYR_OFFSET (clap_param_info_t, cookie, 8),
    VYR_OFFSET (clap_param_info_t, name, 16),
    VYR_OFFSET (clap_param_info_t, module, 272),
    VYR_OFFSET (clap_param_info_t, min_value, 1296),
    VYR_OFFSET (clap_param_info_t, max_value, 1304),
    VYR_OFFSET (clap_param_info_t, default_value, 1312),
    VYR_SIZE (clap_plugin_params_t, 48),
    VYR_OFFSET (clap_plugin_params_t, flush, 40),
    VYR_SIZE (clap_host_params_t, 24),
    VYR_SIZE (clap_plugin_state_t, 16),
    VYR_SIZE (clap_plugin_render_t, 16),
    VYR_SIZE (clap_window_t, 16),
    VYR_OFFSET (clap_window_t, x11, 8),
    VYR_SIZE (clap_gui_resize_hints_t, 12),
    VYR_OFFSET (clap_gui_resize_hints_t, aspect_ratio_width, 4),
    VYR_SIZE (clap_plugin_gui_t, 120),
    VYR_OFFSET (clap_plugin_gui_t, set_parent, 80),
    VYR_OFFSET (clap_plugin_gui_t, hide, 112),
    VYR_SIZE (clap_host_gui_t, 40),
    VYR_SIZE (clap_host_timer_support_t, 16),
    VYR_SIZE (clap_host_posix_fd_support_t, 24),
    VYR_SIZE (clap_host_thread_check_t, 16),
};

#undef VYR_SIZE
#undef VYR_OFFSET

// A loop over the table instead of one test per row, so a single run reports every record that
// differs.
TEST (ClapAbiTest, RecordsHaveTheAbiSizesAndOffsets)
{
    for (const auto& c : layoutCases)
    {
        // Names the row in a failure, since all rows share one EXPECT_EQ line.
        SCOPED_TRACE (c.what);
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
        EXPECT_EQ (c.actual, c.expected);
    }
}

// One identifier: the header's macro and the string the ABI uses.
struct TextCase
{
    const char* declared;
    const char* expected;
};

// Entry symbol, factory and extension IDs are looked up by name across the module boundary, so
// each must match the ABI string character for character.
TEST (ClapAbiTest, IdentifierStringsAreTheAbiOnes)
{
    const TextCase cases[] = {
        { CLAP_ENTRY_SYMBOL, "clap_entry" },
        { CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory" },
        { CLAP_EXT_AUDIO_PORTS, "clap.audio-ports" },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, "clap.audio-ports-config" },
        { CLAP_EXT_NOTE_PORTS, "clap.note-ports" },
        { CLAP_EXT_PARAMS, "clap.params" },
        { CLAP_EXT_STATE, "clap.state" },
        { CLAP_EXT_LATENCY, "clap.latency" },
        { CLAP_EXT_TAIL, "clap.tail" },
        { CLAP_EXT_RENDER, "clap.render" },
        { CLAP_EXT_GUI, "clap.gui" },
        { CLAP_EXT_TIMER_SUPPORT, "clap.timer-support" },
        { CLAP_EXT_POSIX_FD_SUPPORT, "clap.posix-fd-support" },
        { CLAP_EXT_THREAD_CHECK, "clap.thread-check" },
        { CLAP_EXT_LOG, "clap.log" },
        { CLAP_PORT_MONO, "mono" },
        { CLAP_PORT_STEREO, "stereo" },
        { CLAP_WINDOW_API_X11, "x11" },
        { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, "audio-effect" },
    };

    for (const auto& c : cases)
    {
        // The expected string doubles as the trace label.
        SCOPED_TRACE (c.expected);
        // Wrapping in std::string compares the characters; comparing two const char* directly
        // would compare their addresses.
        EXPECT_EQ (std::string (c.declared), c.expected);
    }
}

// One numeric constant: the header's value beside the ABI's.
struct ValueCase
{
    const char* what;
    // long long holds every value in the table: CLAP_INVALID_ID is 0xffffffff, above INT_MAX, and
    // the beat time factor is 2^31, which the LL suffix keeps from overflowing as an int shift
    // would.
    long long declared;
    long long expected;
};

TEST (ClapAbiTest, EventTypesAndFlagsHaveTheAbiValues)
{
    // Event types, flag bits and other constants share one table; flags are single bits (16 is bit
    // 4, 32 is bit 5), and 1 recurs because each constant belongs to a different field.
    const ValueCase cases[] = {
        { "note on", CLAP_EVENT_NOTE_ON, 0 },
        { "param value", CLAP_EVENT_PARAM_VALUE, 5 },
        { "param mod", CLAP_EVENT_PARAM_MOD, 6 },
        { "gesture begin", CLAP_EVENT_PARAM_GESTURE_BEGIN, 7 },
        { "gesture end", CLAP_EVENT_PARAM_GESTURE_END, 8 },
        { "transport", CLAP_EVENT_TRANSPORT, 9 },
        { "midi", CLAP_EVENT_MIDI, 10 },
        { "midi sysex", CLAP_EVENT_MIDI_SYSEX, 11 },
        { "transport playing", CLAP_TRANSPORT_IS_PLAYING, 16 },
        { "param stepped", CLAP_PARAM_IS_STEPPED, 1 },
        { "param automatable", CLAP_PARAM_IS_AUTOMATABLE, 32 },
        { "rescan values", CLAP_PARAM_RESCAN_VALUES, 1 },
        { "port is main", CLAP_AUDIO_PORT_IS_MAIN, 1 },
        { "midi dialect", CLAP_NOTE_DIALECT_MIDI, 2 },
        { "fd read", CLAP_POSIX_FD_READ, 1 },
        { "fd error", CLAP_POSIX_FD_ERROR, 4 },
        { "process continue", CLAP_PROCESS_CONTINUE, 1 },
        { "render offline", CLAP_RENDER_OFFLINE, 1 },
        { "invalid id", CLAP_INVALID_ID, 0xffffffffLL },
        { "beat time factor", CLAP_BEATTIME_FACTOR, 1LL << 31 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.declared, c.expected);
    }
}

// The fields are placed by hand at the ABI's offsets and then read back through the struct, so the
// header's field order has to agree with a producer that never saw it.
TEST (ClapAbiTest, AParameterEventWrittenAsRawBytesReadsBackThroughTheRecord)
{
    // Bytes as a host written in another language would lay them out.
    unsigned char bytes[56] {};
    // size is 56 because the header's size counts the whole event, the same as sizeof
    // (clap_event_param_value_t) in the layout table.
    const uint32_t size = 56, time = 17, id = 0x12345678u;
    // 5 is CLAP_EVENT_PARAM_VALUE, as the value table checks.
    const uint16_t type = 5;
    const double value = 0.625;
    // memcpy stores in this machine's byte order; every byte not written here, such as space_id at
    // 8, flags at 12 and the cookie, stays zero from the {} initialiser.
    std::memcpy (bytes + 0, &size, 4);
    std::memcpy (bytes + 4, &time, 4);
    std::memcpy (bytes + 10, &type, 2);
    std::memcpy (bytes + 16, &id, 4);
    // 48 is clap_event_param_value_t::value's offset in the layout table.
    std::memcpy (bytes + 48, &value, 8);

    clap_event_param_value_t event;
    // Copying into the struct rather than casting the buffer avoids reading through a misaligned,
    // wrongly typed pointer.
    std::memcpy (&event, bytes, sizeof (bytes));

    EXPECT_EQ (event.header.size, 56u);
    EXPECT_EQ (event.header.time, 17u);
    EXPECT_EQ (event.header.type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ (event.param_id, 0x12345678u);
    // 0.625 is 5/8, exactly representable, so exact equality holds.
    EXPECT_EQ (event.value, 0.625);
}
}
