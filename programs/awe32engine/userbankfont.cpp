/*
 * Presents one loaded SoundFont file as a second, synthetic SoundFont with a single bank.
 * FluidSynth calls the static callbacks, which find their object through the font's data pointer
 * and pass lookups on to the file's bank 0. The presets handed out therefore belong to the file,
 * which has to stay loaded as long as the synthetic font is in use.
 */
#include "programs/awe32engine/userbankfont.h"

namespace engine {

UserBankFont::UserBankFont(fluid_synth_t* synth, int bank, const std::string& path)
    : synth_(synth), bank_(bank), name_("user bank " + std::to_string(bank) + ": " + path) {
    // Loaded without resetting the channels: the engine selects its presets itself after.
    file_id_ = fluid_synth_sfload(synth_, path.c_str(), 0);
    if (file_id_ < 0) {
        error_ = "FluidSynth cannot load " + path;
        return;
    }
    // Preset asks the file directly for bank 0, so this offset does not affect it.
    fluid_synth_set_bank_offset(synth_, file_id_, kHiddenBankOffset);
    file_ = fluid_synth_get_sfont_by_id(synth_, file_id_);
    font_ = new_fluid_sfont(Name, GetPreset, IterationStart, IterationNext, Free);
    if (!font_ || !file_) {
        error_ = "FluidSynth cannot make user bank " + std::to_string(bank);
        return;
    }
    // Set before the font is added, because every callback but Free reads this pointer.
    fluid_sfont_set_data(font_, this);
    font_id_ = fluid_synth_add_sfont(synth_, font_);
    if (font_id_ < 0)
        error_ = "FluidSynth does not take user bank " + std::to_string(bank);
}

// Undoes the constructor in reverse, testing each step by itself since construction may have
// stopped at any of them.
UserBankFont::~UserBankFont() {
    if (font_id_ >= 0)
        fluid_synth_remove_sfont(synth_, font_);
    if (font_)
        delete_fluid_sfont(font_);
    // Voices still sounding keep the file's samples until they end (FluidSynth defers this).
    if (file_id_ >= 0)
        fluid_synth_sfunload(synth_, file_id_, 1);
}

fluid_preset_t* UserBankFont::Preset(int program) const {
    return file_ ? fluid_sfont_get_preset(file_, 0, program) : nullptr;
}

const char* UserBankFont::Name(fluid_sfont_t* font) {
    return static_cast<UserBankFont*>(fluid_sfont_get_data(font))->name_.c_str();
}

// Null for another bank lets FluidSynth go on to its other fonts.
fluid_preset_t* UserBankFont::GetPreset(fluid_sfont_t* font, int bank, int program) {
    auto* self = static_cast<UserBankFont*>(fluid_sfont_get_data(font));
    return bank == self->bank_ ? self->Preset(program) : nullptr;
}

void UserBankFont::IterationStart(fluid_sfont_t* font) {
    static_cast<UserBankFont*>(fluid_sfont_get_data(font))->next_program_ = 0;
}

fluid_preset_t* UserBankFont::IterationNext(fluid_sfont_t* font) {
    auto* self = static_cast<UserBankFont*>(fluid_sfont_get_data(font));
    // The counter moves on before the return, so the next call resumes behind the preset found:
    // programs 0 and 5 give 0, 5, then null.
    while (self->next_program_ < 128)
        if (fluid_preset_t* preset = self->Preset(self->next_program_++))
            return preset;
    return nullptr;
}

int UserBankFont::Free(fluid_sfont_t*) {
    return 0; // owned by the UserBankFont, which deletes it
}

} // namespace engine
