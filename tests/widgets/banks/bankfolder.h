#pragma once
// The main window started on the "AWE32" page with the bank browser in a folder of the test's
// own, the SoundFonts the test puts there, and the user banks as the card reports them.
#include "banks/userbanks.h"

#include "platform/qt/filelistbox.h"
#include "tests/support/soundfontwriter.h"
#include "tests/widgets/app/pianofixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>

#include <map>
#include <string>
#include <vector>

class BankFolder : public PianoWindow {
protected:
    fs::path bank_dir = testsupport::MakeTempFolder("meridola-sbk");
    fs::path old_cwd = fs::current_path();
    std::uint64_t bank_sample_bytes = 64 * 1024; // of each bank Bank() writes
    banks::UserBanks* ub = nullptr;

    void TearDown() override {
        PianoWindow::TearDown();
        fs::current_path(old_cwd);
        fs::remove_all(bank_dir);
    }

    fs::path Bank(const std::string& name, std::vector<testsupport::TestPreset> presets = {
                                               {"Piano", 0, 0}, {"Strings", 5, 0}}) {
        testsupport::TestSoundFont font;
        font.presets = std::move(presets);
        font.sample_bytes = bank_sample_bytes;
        const fs::path path = bank_dir / name;
        testsupport::WriteSoundFont(path, font);
        return path;
    }
    // The browser opens in the bank folder from the settings, on the "AWE32" page.
    void StartInBankFolder() {
        MeridolaIni().WriteString("General", "SBKPath", bank_dir.string());
        MeridolaIni().WriteString("General", "LastPage", "1");
        Start();
        ASSERT_FALSE(window->StartFailed());
        ub = window->UserBanks.get();
        user.Clear();
    }
    QListWidgetItem* Item(const QString& name) {
        const auto items = ub->SBKFileBox->findItems(name, Qt::MatchExactly);
        return items.isEmpty() ? nullptr : items.front();
    }
    QJsonObject CardStatus() {
        std::string out;
        EXPECT_EQ(testsupport::RunProgram(testsupport::BinDir() / "awe32ctl", {"status"}, &out), 0);
        return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    }
    // bank number -> file, as the card reports its user banks
    std::map<int, std::string> CardBanks() {
        std::map<int, std::string> banks;
        for (const auto& entry : CardStatus()["banks"].toArray())
            banks[entry.toObject()["bank"].toInt()] =
                entry.toObject()["file"].toString().toStdString();
        return banks;
    }
};
