#pragma once
// Helpers of the wizard's tests: driving modal dialogs, a fixed set of writers, video
// records without probing, and a shown main window on a fresh engine.

#include "authoring/ILDVDAuthorMovie.h"
#include "engine/Mavora.h"
#include "tests/support/TestSupport.h"
#include "wizard/TfrmMain.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;

namespace mavora::test {

// Runs `action` on the first modal widget for which `wanted` holds, as soon as it shows
// (while the caller is blocked in that widget's event loop). It waits for as long as that
// takes, however slow the machine: a driver whose widget never comes is dropped when its
// test ends.
void onModal(std::function<bool(QWidget*)> wanted, std::function<void(QWidget*)> action);
// The same for whichever modal widget shows next.
void onNextModal(std::function<void(QWidget*)> action);
// Drops the drivers that found no modal widget: at the start of a fixture's tear-down (their
// actions may refer to the finished test's locals) and at the end of each test.
void forgetPendingModals();
// Closes the next modal widget by rejecting it and returns where its title will be noted.
void rejectNextModal(QString* title = nullptr);
// Accepts the next modal widget, which must be a message box, and notes its title and text.
void acceptNextBox(QString* title, QString* text);
// Picks `typed` in a shown file dialog as a user does: opens `folder`, types `typed` (a name
// in it, a quoted list of names or a whole path) into the file name field and accepts.
void pickInChooser(QFileDialog* chooser, const QString& folder, const QString& typed);

// A caption as it shows: without the & that marks its Alt+letter key.
QString shownText(const QString& text);

// A video record as a probe would fill it.
ILDVDAuthorMovie videoRecord(const std::string& path, double duration, int width = 720,
                             int height = 576, float aspect = 1.3333f, int rateNum = 25,
                             int rateDen = 1, std::vector<std::string> info = {});

// A shown wizard on a fresh engine, with the look of the settings applied.
class WizardFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void makeWindow();
    // Lists a writer with these speeds, as discovery would.
    void addWriter(const std::string& name, const std::vector<int>& speeds,
                   const std::string& address = {});
    // Appends a record to the engine and tells the window, as an add does.
    void addRecord(const ILDVDAuthorMovie& movie);
    std::vector<std::string> enginePaths() const;

    TempDir temp;
    std::unique_ptr<Mavora> engine;
    std::unique_ptr<TfrmMain> window;
};

} // namespace mavora::test
