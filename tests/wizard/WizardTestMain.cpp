// Runs the wizard's tests inside one QApplication on the offscreen platform, with private
// settings and log folders.

#include "tests/support/TestSupport.h"
#include "tests/wizard/WizardTestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
// A modal driver left by one test must not act in the next.
class ModalDriverCleaner : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { mavora::test::forgetPendingModals(); }
};
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    mavora::test::TempDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str());
    qputenv("XDG_STATE_HOME", (home.path() + "/state").c_str());
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalDriverCleaner);
    return RUN_ALL_TESTS();
}
