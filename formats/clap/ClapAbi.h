#pragma once

// The CLAP 1.x C ABI as far as VYR-EQ uses it, declared here from the published ABI: the entry
// point, the plug-in factory, descriptor, plug-in and host records, process data and events, and
// the extensions the plug-in offers or asks the host for. Both the module (formats/clap) and the
// test host (tools/host) are built on these declarations; tests/formats/ClapAbiTest.cpp checks
// them against the ABI's numbers on its own, so that a mistake made here cannot hide on both sides.
//
// Layout rules of the ABI: natural C alignment on x86-64, bool is one byte, function pointers and
// data pointers are eight bytes. Every function pointer has C linkage. Threading tags in the
// comments follow the ABI: [main] is the host's main thread, [audio] the audio thread, [any] any.

#include <cstddef>
#include <cstdint>

extern "C"
{
//==================================================================================================
// Basics

typedef uint32_t clap_id;

typedef struct clap_version
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;
inline constexpr uint32_t CLAP_NAME_SIZE = 256;
inline constexpr uint32_t CLAP_PATH_SIZE = 1024;

/** The ABI version this code was written against; any 1.x peer is compatible. */
inline constexpr clap_version_t CLAP_VERSION = { 1, 2, 0 };

inline constexpr bool clap_version_is_compatible (clap_version_t v) noexcept { return v.major >= 1; }

//==================================================================================================
// Streams (state)

typedef struct clap_istream
{
    void* ctx;
    /** Bytes read, 0 at the end of the stream, negative on error. */
    int64_t (*read) (const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream
{
    void* ctx;
    /** Bytes written (may be fewer than asked), negative on error. */
    int64_t (*write) (const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

//==================================================================================================
// Events

inline constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

typedef struct clap_event_header
{
    uint32_t size;      // size of the whole event record in bytes
    uint32_t time;      // sample offset inside the block
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
} clap_event_header_t;

enum
{
    CLAP_EVENT_IS_LIVE = 1 << 0,
    CLAP_EVENT_DONT_RECORD = 1 << 1,
};

enum
{
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

typedef struct clap_event_note
{
    clap_event_header_t header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity;
} clap_event_note_t;

typedef struct clap_event_param_value
{
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;     // -1: not per note
    int16_t port_index;  // -1: any
    int16_t channel;     // -1: any
    int16_t key;         // -1: any
    double value;        // in the parameter's own range (clap_param_info min..max)
} clap_event_param_value_t;

typedef struct clap_event_param_mod
{
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;
} clap_event_param_mod_t;

typedef struct clap_event_param_gesture
{
    clap_event_header_t header;
    clap_id param_id;
} clap_event_param_gesture_t;

typedef int64_t clap_beattime;  // fixed point, CLAP_BEATTIME_FACTOR per quarter note
typedef int64_t clap_sectime;   // fixed point, CLAP_SECTIME_FACTOR per second

inline constexpr int64_t CLAP_BEATTIME_FACTOR = int64_t (1) << 31;
inline constexpr int64_t CLAP_SECTIME_FACTOR = int64_t (1) << 31;

enum
{
    CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
};

typedef struct clap_event_transport
{
    clap_event_header_t header;
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;      // beats per minute
    double tempo_inc;  // tempo change per sample
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
} clap_event_transport_t;

typedef struct clap_event_midi
{
    clap_event_header_t header;
    uint16_t port_index;
    uint8_t data[3];
} clap_event_midi_t;

typedef struct clap_event_midi_sysex
{
    clap_event_header_t header;
    uint16_t port_index;
    const uint8_t* buffer;
    uint32_t size;
} clap_event_midi_sysex_t;

typedef struct clap_input_events
{
    void* ctx;
    uint32_t (*size) (const struct clap_input_events* list);
    const clap_event_header_t* (*get) (const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events
{
    void* ctx;
    /** False when the host could not take the event. */
    bool (*try_push) (const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

//==================================================================================================
// Audio buffers and the process call

typedef struct clap_audio_buffer
{
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;  // bit n set: channel n holds one value over the whole block
} clap_audio_buffer_t;

typedef struct clap_process
{
    int64_t steady_time;  // sample counter, -1 when not available
    uint32_t frames_count;
    const clap_event_transport_t* transport;  // null when free running
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
} clap_process_t;

typedef int32_t clap_process_status;

enum
{
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

//==================================================================================================
// Host, plug-in, descriptor, factory and entry

typedef struct clap_host
{
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    /** [any] The host's extension record for the ID, or null. */
    const void* (*get_extension) (const struct clap_host* host, const char* extension_id);
    /** [any] Asks for deactivate + activate. */
    void (*request_restart) (const struct clap_host* host);
    /** [any] Asks for activation and processing. */
    void (*request_process) (const struct clap_host* host);
    /** [any] Asks for a call of clap_plugin::on_main_thread on the main thread. */
    void (*request_callback) (const struct clap_host* host);
} clap_host_t;

typedef struct clap_plugin_descriptor
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;  // null terminated
} clap_plugin_descriptor_t;

typedef struct clap_plugin
{
    const clap_plugin_descriptor_t* desc;
    void* plugin_data;
    bool (*init) (const struct clap_plugin* plugin);                                    // [main]
    void (*destroy) (const struct clap_plugin* plugin);                                 // [main]
    bool (*activate) (const struct clap_plugin* plugin, double sample_rate,
                      uint32_t min_frames_count, uint32_t max_frames_count);            // [main]
    void (*deactivate) (const struct clap_plugin* plugin);                              // [main]
    bool (*start_processing) (const struct clap_plugin* plugin);                        // [audio]
    void (*stop_processing) (const struct clap_plugin* plugin);                         // [audio]
    void (*reset) (const struct clap_plugin* plugin);                                   // [audio]
    clap_process_status (*process) (const struct clap_plugin* plugin,
                                    const clap_process_t* process);                     // [audio]
    const void* (*get_extension) (const struct clap_plugin* plugin, const char* id);    // [any]
    void (*on_main_thread) (const struct clap_plugin* plugin);                          // [main]
} clap_plugin_t;

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

typedef struct clap_plugin_factory
{
    uint32_t (*get_plugin_count) (const struct clap_plugin_factory* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor) (const struct clap_plugin_factory* factory,
                                                              uint32_t index);
    const clap_plugin_t* (*create_plugin) (const struct clap_plugin_factory* factory,
                                           const clap_host_t* host,
                                           const char* plugin_id);
} clap_plugin_factory_t;

/** The record a module exports under the symbol name "clap_entry". */
typedef struct clap_plugin_entry
{
    clap_version_t clap_version;
    bool (*init) (const char* plugin_path);
    void (*deinit) (void);
    const void* (*get_factory) (const char* factory_id);
} clap_plugin_entry_t;

inline constexpr char CLAP_ENTRY_SYMBOL[] = "clap_entry";

inline constexpr char CLAP_PLUGIN_FEATURE_AUDIO_EFFECT[] = "audio-effect";

//==================================================================================================
// Extension: audio ports

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

enum
{
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

typedef struct clap_audio_port_info
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports
{
    uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);                     // [main]
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input,
                 clap_audio_port_info_t* info);                                         // [main]
} clap_plugin_audio_ports_t;

enum
{
    CLAP_AUDIO_PORTS_RESCAN_NAMES = 1 << 0,
    CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1 << 1,
    CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1 << 2,
    CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1 << 3,
    CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1 << 4,
    CLAP_AUDIO_PORTS_RESCAN_LIST = 1 << 5,
};

typedef struct clap_host_audio_ports
{
    bool (*is_rescan_flag_supported) (const clap_host_t* host, uint32_t flag);          // [main]
    void (*rescan) (const clap_host_t* host, uint32_t flags);                           // [main]
} clap_host_audio_ports_t;

//==================================================================================================
// Extension: audio-ports configurations

inline constexpr char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

typedef struct clap_audio_ports_config
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config
{
    uint32_t (*count) (const clap_plugin_t* plugin);                                     // [main]
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config); // [main]
    /** [main, deactivated] */
    bool (*select) (const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

typedef struct clap_host_audio_ports_config
{
    void (*rescan) (const clap_host_t* host);                                           // [main]
} clap_host_audio_ports_config_t;

//==================================================================================================
// Extension: note ports

inline constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

enum
{
    CLAP_NOTE_DIALECT_CLAP = 1 << 0,
    CLAP_NOTE_DIALECT_MIDI = 1 << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
};

typedef struct clap_note_port_info
{
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports
{
    uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);                     // [main]
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input,
                 clap_note_port_info_t* info);                                          // [main]
} clap_plugin_note_ports_t;

//==================================================================================================
// Extension: parameters

inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

enum
{
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
};

typedef struct clap_param_info
{
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];  // group path, "/" separated
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params
{
    uint32_t (*count) (const clap_plugin_t* plugin);                                     // [main]
    bool (*get_info) (const clap_plugin_t* plugin, uint32_t param_index,
                      clap_param_info_t* param_info);                                   // [main]
    bool (*get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value); // [main]
    bool (*value_to_text) (const clap_plugin_t* plugin, clap_id param_id, double value,
                           char* out_buffer, uint32_t out_buffer_capacity);              // [main]
    bool (*text_to_value) (const clap_plugin_t* plugin, clap_id param_id,
                           const char* param_value_text, double* out_value);            // [main]
    /** [active ? audio : main] Exchanges parameter events outside process(). */
    void (*flush) (const clap_plugin_t* plugin, const clap_input_events_t* in,
                   const clap_output_events_t* out);
} clap_plugin_params_t;

enum
{
    /** Values changed (a preset, a value held other than the host set): the host reads them all
        again with get_value, at once, and records no automation from it. */
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    CLAP_PARAM_RESCAN_ALL = 1 << 3,
};

enum
{
    CLAP_PARAM_CLEAR_ALL = 1 << 0,
    CLAP_PARAM_CLEAR_MODULATIONS = 1 << 1,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 2,
};

typedef struct clap_host_params
{
    void (*rescan) (const clap_host_t* host, uint32_t flags);                           // [main]
    void (*clear) (const clap_host_t* host, clap_id param_id, uint32_t flags);          // [main]
    /** [any but audio] Asks for a params flush (or a process call) to pick up output events. */
    void (*request_flush) (const clap_host_t* host);
} clap_host_params_t;

//==================================================================================================
// Extension: state

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

typedef struct clap_plugin_state
{
    bool (*save) (const clap_plugin_t* plugin, const clap_ostream_t* stream);          // [main]
    bool (*load) (const clap_plugin_t* plugin, const clap_istream_t* stream);          // [main]
} clap_plugin_state_t;

typedef struct clap_host_state
{
    void (*mark_dirty) (const clap_host_t* host);                                       // [main]
} clap_host_state_t;

//==================================================================================================
// Extensions: latency, tail, render

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

typedef struct clap_plugin_latency
{
    uint32_t (*get) (const clap_plugin_t* plugin);                                      // [main]
} clap_plugin_latency_t;

typedef struct clap_host_latency
{
    void (*changed) (const clap_host_t* host);                                          // [main]
} clap_host_latency_t;

inline constexpr char CLAP_EXT_TAIL[] = "clap.tail";

typedef struct clap_plugin_tail
{
    /** [main, audio] Tail in samples; INT32_MAX or more means an infinite tail. */
    uint32_t (*get) (const clap_plugin_t* plugin);
} clap_plugin_tail_t;

inline constexpr char CLAP_EXT_RENDER[] = "clap.render";

enum
{
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};

typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render
{
    bool (*has_hard_realtime_requirement) (const clap_plugin_t* plugin);                // [main]
    bool (*set) (const clap_plugin_t* plugin, clap_plugin_render_mode mode);           // [main]
} clap_plugin_render_t;

//==================================================================================================
// Extension: GUI (only X11 embedding is used on Linux)

inline constexpr char CLAP_EXT_GUI[] = "clap.gui";
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";

typedef unsigned long clap_xwnd;

typedef struct clap_window
{
    const char* api;
    union
    {
        void* cocoa;
        clap_xwnd x11;
        void* win32;
        void* ptr;
    };
} clap_window_t;

typedef struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

typedef struct clap_plugin_gui
{
    bool (*is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool (*create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (*destroy) (const clap_plugin_t* plugin);
    bool (*set_scale) (const clap_plugin_t* plugin, double scale);
    bool (*get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize) (const clap_plugin_t* plugin);
    bool (*get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    bool (*adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool (*set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
    bool (*set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
    void (*suggest_title) (const clap_plugin_t* plugin, const char* title);
    bool (*show) (const clap_plugin_t* plugin);
    bool (*hide) (const clap_plugin_t* plugin);
} clap_plugin_gui_t;  // every entry [main]

typedef struct clap_host_gui
{
    void (*resize_hints_changed) (const clap_host_t* host);
    bool (*request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
    bool (*request_show) (const clap_host_t* host);
    bool (*request_hide) (const clap_host_t* host);
    void (*closed) (const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;  // every entry [main] except where the ABI says [any]

//==================================================================================================
// Extensions: timers, file descriptors, thread check, log

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

typedef struct clap_plugin_timer_support
{
    void (*on_timer) (const clap_plugin_t* plugin, clap_id timer_id);                  // [main]
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support
{
    bool (*register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id); // [main]
    bool (*unregister_timer) (const clap_host_t* host, clap_id timer_id);                    // [main]
} clap_host_timer_support_t;

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

enum
{
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2,
};

typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support
{
    void (*on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);  // [main]
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support
{
    bool (*register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);    // [main]
    bool (*modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);      // [main]
    bool (*unregister_fd) (const clap_host_t* host, int fd);                               // [main]
} clap_host_posix_fd_support_t;

inline constexpr char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

typedef struct clap_host_thread_check
{
    bool (*is_main_thread) (const clap_host_t* host);                                   // [any]
    bool (*is_audio_thread) (const clap_host_t* host);                                  // [any]
} clap_host_thread_check_t;

inline constexpr char CLAP_EXT_LOG[] = "clap.log";

enum
{
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};

typedef int32_t clap_log_severity;

typedef struct clap_host_log
{
    void (*log) (const clap_host_t* host, clap_log_severity severity, const char* msg); // [any]
} clap_host_log_t;
}

//==================================================================================================
// The sizes and offsets the ABI fixes for x86-64. A change here breaks every host.

static_assert (sizeof (clap_version_t) == 12);
static_assert (sizeof (clap_plugin_entry_t) == 40 && offsetof (clap_plugin_entry_t, init) == 16);
static_assert (sizeof (clap_plugin_factory_t) == 24);
static_assert (sizeof (clap_plugin_descriptor_t) == 88 && offsetof (clap_plugin_descriptor_t, features) == 80);
static_assert (sizeof (clap_plugin_t) == 96 && offsetof (clap_plugin_t, process) == 72);
static_assert (sizeof (clap_host_t) == 88 && offsetof (clap_host_t, get_extension) == 56);
static_assert (sizeof (clap_event_header_t) == 16);
static_assert (sizeof (clap_event_note_t) == 40 && offsetof (clap_event_note_t, velocity) == 32);
static_assert (sizeof (clap_event_param_value_t) == 56 && offsetof (clap_event_param_value_t, value) == 48);
static_assert (sizeof (clap_event_param_mod_t) == 56);
static_assert (sizeof (clap_event_param_gesture_t) == 20);
static_assert (sizeof (clap_event_transport_t) == 104 && offsetof (clap_event_transport_t, tsig_denom) == 102);
static_assert (sizeof (clap_event_midi_t) == 24 && offsetof (clap_event_midi_t, data) == 18);
static_assert (sizeof (clap_event_midi_sysex_t) == 40);
static_assert (sizeof (clap_audio_buffer_t) == 32 && offsetof (clap_audio_buffer_t, constant_mask) == 24);
static_assert (sizeof (clap_process_t) == 64 && offsetof (clap_process_t, in_events) == 48);
static_assert (sizeof (clap_audio_port_info_t) == 288 && offsetof (clap_audio_port_info_t, port_type) == 272);
static_assert (sizeof (clap_audio_ports_config_t) == 304);
static_assert (sizeof (clap_note_port_info_t) == 268);
static_assert (sizeof (clap_param_info_t) == 1320 && offsetof (clap_param_info_t, min_value) == 1296);
static_assert (sizeof (clap_window_t) == 16);
static_assert (sizeof (clap_gui_resize_hints_t) == 12);
static_assert (sizeof (clap_plugin_gui_t) == 15 * sizeof (void*));
