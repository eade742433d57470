#pragma once
// A user bank as FluidSynth sees it: a SoundFont that offers the presets of one loaded file's
// first bank (bank 0) at bank N and nothing else. The file itself is loaded into the synth
// with its banks moved out of reach of any bank select, so none of its other banks shadows
// the ROM or another user bank (a plain bank offset would move all of them to N, N+1, ...).
#include <fluidsynth.h>

#include <string>

namespace engine {

inline constexpr int kHiddenBankOffset = 20000; // above the 14-bit bank numbers of MIDI

class UserBankFont {
public:
    // Loads `path` for user bank `bank`; `error` says why it could not.
    UserBankFont(fluid_synth_t* synth, int bank, const std::string& path);
    ~UserBankFont();
    UserBankFont(const UserBankFont&) = delete;
    UserBankFont& operator=(const UserBankFont&) = delete;

    bool ok() const { return font_id_ >= 0; }
    const std::string& error() const { return error_; }
    int bank() const { return bank_; }
    int font_id() const { return font_id_; }
    fluid_sfont_t* font() const { return font_; }
    // The preset of `program` in this user bank, or null.
    fluid_preset_t* Preset(int program) const;

private:
    static const char* Name(fluid_sfont_t* font);
    static fluid_preset_t* GetPreset(fluid_sfont_t* font, int bank, int program);
    static void IterationStart(fluid_sfont_t* font);
    static fluid_preset_t* IterationNext(fluid_sfont_t* font);
    static int Free(fluid_sfont_t* font);

    fluid_synth_t* synth_;
    int bank_;
    std::string name_;
    std::string error_;
    int file_id_ = -1;
    fluid_sfont_t* file_ = nullptr;
    fluid_sfont_t* font_ = nullptr;
    int font_id_ = -1;
    int next_program_ = 0;
};

} // namespace engine
