// What the speaker tests share: the speaker module's log lines (tag "QuillonSpeaker", at
// informational priority) captured while a Lines lives, and an owning speaker pointer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "android/log.h"
#include "android/log_capture.h"
#include "speaker/speaker.h"

struct Lines {
    std::vector<std::string> text;
    Lines() { android_log_set_capture(Capture, this); }
    ~Lines() { android_log_set_capture(nullptr, nullptr); }
    static void Capture(int priority, const char* tag, const char* text, void* user) {
        if (std::string(tag) == "QuillonSpeaker" && priority == ANDROID_LOG_INFO) static_cast<Lines*>(user)->text.push_back(text);
    }
    bool Has(const std::string& part) const {
        for (const std::string& t : text)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

struct SpeakerDeleter {
    void operator()(Speaker* s) const { Speaker_destroy(s); }
};
using SpeakerPtr = std::unique_ptr<Speaker, SpeakerDeleter>;
