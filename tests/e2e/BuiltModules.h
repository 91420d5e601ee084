/*
 * Lists the built plug-in modules, one per format, that the parameterised tests run against, and
 * loads each one into a host session. CLAP and LV2 are listed only when their build paths are
 * defined. VST3 stays first because tests that take the front entry rely on it.
 */
#pragma once

#include "PluginSession.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

/** One built module under test. */
struct BuiltModule
{
    const char* format;
    const char* path;

    friend std::ostream& operator<< (std::ostream& os, const BuiltModule& m) { return os << m.format; }
};

inline std::vector<BuiltModule> builtModules()
{
    return {
        { "VST3", VYREQ_VST3_PATH },
        { "VST2", VYREQ_VST2_PATH },
       #ifdef VYREQ_CLAP_PATH
        { "CLAP", VYREQ_CLAP_PATH },
       #endif
       #ifdef VYREQ_LV2_PATH
        { "LV2", VYREQ_LV2_PATH },
       #endif
    };
}

/* Names each instantiated case by format alone, so every format in the list needs a distinct name. */
inline std::string moduleName (const testing::TestParamInfo<BuiltModule>& info) { return info.param.format; }

/** Loads the module or fails the calling test. */
inline std::unique_ptr<vyrhost::PluginSession> loadModule (const BuiltModule& module)
{
    juce::String error;
    auto session = vyrhost::PluginSession::load (juce::File (module.path), error);
    /* This check does not stop the test, so the caller still gets null back and must check it
       before use. */
    EXPECT_NE (session, nullptr) << module.format << ": " << error;
    return session;
}
