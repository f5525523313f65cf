// The main window follows the configuration file when another copy of the
// program changes it: cards come, go and change, open sessions keep their
// tabs, and this copy's own saves cost no read.

#include <windows.h>

#include "app/uMainForm.h"
#include "dashboard/CardRefresh.h"
#include "dashboard/Cardlist.h"
#include "storage/ConfigFolderWatch.h"
#include "storage/ConfigLayout.h"
#include "storage/Settingsmanager.h"
#include "viewer/Tabsheetlist.h"

namespace {

// Changes come in bursts (a save writes a sibling file, then moves it): the
// cards are brought up to date once the folder has been still this long.
constexpr UINT kSettleMs = 300;

}  // namespace

void TMainForm::ConfigFolderChanged() {
    configWatch_->Handled();
    ::SetTimer(Hwnd(), kConfigSettledTimer, kSettleMs, nullptr);  // a pending one starts again
}

void TMainForm::RefreshCardsFromFile() {
    ::KillTimer(Hwnd(), kConfigSettledTimer);
    // While a dialog of this window is up (the editor on a card, say), its
    // card must stay: the cards follow once it is closed.
    if (!::IsWindowEnabled(Hwnd())) {
        ::SetTimer(Hwnd(), kConfigSettledTimer, kSettleMs, nullptr);
        return;
    }
    SettingsManager store(SettingsManager::ReadScope::Cards);
    const std::optional<FileStamp> now = CurrentFileStamp(store.FilePath());
    if (now == shownStamp_) return;
    // This copy's own save over the file the cards showed: the cards were
    // changed with it.
    const std::optional<SettingsManager::OwnWrite> own = SettingsManager::LastOwnWrite();
    if (own && now == own->after && shownStamp_ == own->before) {
        shownStamp_ = now;
        return;
    }

    const std::vector<std::u16string> sections = store.ReadSections();
    // A file that cannot be read now, or is locked under a password this
    // copy does not hold: the cards stay, and the store writes nothing.
    if (store.ReadProblem()) return;
    const bool opens = MasterPassword.empty() ? !store.IsEncrypted() : store.CheckPassword(MasterPassword);
    if (!opens) {
        Dashboard().SetNotice(std::u16string(kChangedByAnotherCopyMessage));
        shownStamp_ = store.Stamp();
        return;
    }

    std::vector<std::u16string> sessions;
    for (const std::u16string& name : sections) {
        if (!IsReservedSectionName(name)) sessions.push_back(name);
    }
    std::vector<std::optional<SessionSettings>> loaded = store.LoadCards(sessions, MasterPassword);
    std::vector<NamedCard> inFile;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (loaded[i]) inFile.push_back(NamedCard{sessions[i], *std::move(loaded[i])});
    }
    std::vector<NamedCard> shown;
    for (const auto& entry : CardList::Instance().Entries().SnapshotInKeyOrder()) {
        shown.push_back(NamedCard{entry.name, entry.value.card->CardSettings});
    }
    SectionNames = sections;
    shownStamp_ = store.Stamp();
    const CardRefreshPlan plan = PlanCardRefresh(shown, inFile);
    if (plan.Empty()) return;

    // Removed elsewhere: the card goes, a session open in its tab stays open
    // until the user closes it.
    std::vector<TfrmCard*> removed;
    for (const std::u16string& name : plan.removed) {
        TfrmCard* card = CardList::Instance().Find(name);
        if (!card) continue;
        if (card->InPreview()) ReturnPreview(name);
        removed.push_back(card);
    }
    Dashboard().HideCards(removed);
    for (const std::u16string& name : plan.removed) CardList::Instance().Remove(name);

    for (const NamedCard& changed : plan.changed) {
        TfrmCard* card = CardList::Instance().Find(changed.name);
        if (!card) continue;
        card->LoadSettings(changed.values);
        card->passwordLoaded = false;  // the rest is loaded when it is wanted
    }
    for (const CardRefreshPlan::Added& added : plan.added) {
        TfrmCard& card = CreateCard(added.card.name, added.card.values, false, static_cast<int>(added.position));
        card.SetSessionOpen(TabSheetList::Instance().Contains(added.card.name));
    }
    Dashboard().Realign();
    Dashboard().PrepareSearchSoon();
}
