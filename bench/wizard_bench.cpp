// The wizard's start-up to its first paint against a bare Qt window, and its memory with
// 50 videos listed against the same wizard with an empty list. Each measure is a fresh
// process (this program started again in a child mode); best of several rounds, side by
// side. Prints one line per figure with its goal and its ratio.
//   wizard_bench [ROUNDS]                 (default 5)
//   wizard_bench paint wizard|bare        child: writes "painted" at the first paint
//   wizard_bench memory VIDEO COUNT       child: lists VIDEO COUNT times, prints "peak=KiB"

#include "engine/Mavora.h"
#include "platform/ChildProcess.h"
#include "platform/MadeEntry.h"
#include "platform/Paths.h"
#include "settings/MavoraSetting.h"
#include "wizard/TfrmMain.h"
#include "wizard/look/LookForm.h"
#include "wizard/look/LookPictures.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace mavora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double startupGoal = 2.0; // the wizard may take twice what Qt needs for a window
constexpr double memoryGoal = 1.10; // 50 listed videos may add a tenth to the peak memory

void setUpApplication() {
    QApplication::setApplicationName(QStringLiteral("mavora"));
    QApplication::setWindowIcon(look::programIcon());
    QApplication::setFont(formFont());
}

// Reports the first paint of a widget on standard output and quits.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            std::printf("painted\n");
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool seen_ = false;
};

int paintChild(int argc, char** argv, bool wizard) {
    QApplication application(argc, argv);
    FirstPaint watcher;
    if (!wizard) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Mavora lite")));
        window.resize(640, 480);
        window.installEventFilter(&watcher);
        window.show();
        return application.exec();
    }
    // As the program's entry does it.
    setUpApplication();
    Mavora engine;
    engine.loadSettings(settingsFilePath());
    TfrmMain window(engine);
    window.applySettings();
    window.installEventFilter(&watcher);
    window.show();
    return application.exec();
}

long peakKibibytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

int memoryChild(int argc, char** argv, const QString& video, int count) {
    QApplication application(argc, argv);
    setUpApplication();
    Mavora engine;
    engine.loadSettings(settingsFilePath());
    TfrmMain window(engine);
    window.applySettings();
    window.show();
    QApplication::processEvents();
    QStringList videos;
    for (int i = 0; i < count; ++i)
        videos << video;
    window.vst_movieDragDrop(videos);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    window.repaint();
    if (static_cast<int>(engine.movieCount()) != count)
        return 1;
    std::printf("peak=%ld\n", peakKibibytes());
    return 0;
}

// Runs this program in a child mode; the time until `marker` appeared in its output, and
// the text after the marker on that line.
struct ChildResult {
    double seconds = -1;
    std::string value;
};

ChildResult runChild(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment, const std::string& marker) {
    ChildResult result;
    const auto start = Clock::now();
    auto child = ChildProcess::start({arguments, environment, true});
    if (!child)
        return result;
    std::string output;
    char buffer[4096];
    ssize_t count;
    while ((count = read(child->outputFd(), buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<size_t>(count));
        const size_t at = output.find(marker);
        if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
            result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            result.value =
                output.substr(at + marker.size(), output.find('\n', at) - at - marker.size());
            break;
        }
    }
    if (child->wait() != 0 && result.seconds < 0)
        std::fprintf(stderr, "%s", output.c_str());
    return result;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "paint" && argc > 2)
        return paintChild(argc, argv, std::string(argv[2]) == "wizard");
    if (mode == "memory" && argc > 3)
        return memoryChild(argc, argv, QString::fromStdString(argv[2]), std::atoi(argv[3]));

    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string self = programPath();
    // A private home: no version check over the network, no settings of the user.
    const FileHandle tmp = openFolder("/tmp");
    MadeEntry madeHome =
        MadeEntry::makeFolder(tmp.get(), "mavora-wizard-bench-" + std::to_string(getpid()), 0700);
    if (!madeHome.recorded()) {
        std::fprintf(stderr, "cannot make a private home in /tmp\n");
        return 1;
    }
    const std::string home = "/tmp/" + madeHome.name();
    createDirectoryTree(home + "/config/pellund/Mavora");
    std::ofstream(home + "/config/pellund/Mavora/settings.ini")
        << "[Window]\r\ncheckVersion=false\r\ncheckVersionRemind=false\r\n";
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::vector<std::string> environment = {
        "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config", "XDG_STATE_HOME=" + home + "/state",
        "TMPDIR=" + home,
        std::string("QT_QPA_PLATFORM=") + (platform && *platform ? platform : "offscreen")};

    const std::string video = home + "/clip.mp4";
    auto maker = ChildProcess::start({{"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi",
                                       "-i", "testsrc2=size=320x240:rate=25", "-t", "2", video},
                                      {},
                                      false});
    if (!maker || maker->wait() != 0) {
        std::fprintf(stderr, "cannot make the test video\n");
        return 1;
    }

    double wizardBest = 0, bareBest = 0;
    long listedBest = 0, emptyBest = 0;
    bool failed = false;
    for (int round = 0; round < rounds; ++round) {
        const ChildResult wizard = runChild({self, "paint", "wizard"}, environment, "painted");
        const ChildResult bare = runChild({self, "paint", "bare"}, environment, "painted");
        const ChildResult listed = runChild({self, "memory", video, "50"}, environment, "peak=");
        const ChildResult empty = runChild({self, "memory", video, "0"}, environment, "peak=");
        if (wizard.seconds < 0 || bare.seconds < 0 || listed.value.empty() || empty.value.empty()) {
            failed = true;
            break;
        }
        if (round == 0 || wizard.seconds < wizardBest)
            wizardBest = wizard.seconds;
        if (round == 0 || bare.seconds < bareBest)
            bareBest = bare.seconds;
        // Memory: the smallest peak of the rounds, as the least disturbed one.
        const long listedPeak = std::atol(listed.value.c_str());
        const long emptyPeak = std::atol(empty.value.c_str());
        if (round == 0 || listedPeak < listedBest)
            listedBest = listedPeak;
        if (round == 0 || emptyPeak < emptyBest)
            emptyBest = emptyPeak;
    }
    madeHome.remove();
    if (failed) {
        std::fprintf(stderr, "a wizard run failed\n");
        return 1;
    }
    const double startupRatio = wizardBest / bareBest;
    const double memoryRatio = static_cast<double>(listedBest) / static_cast<double>(emptyBest);
    std::printf("wizard start-up: %.0f ms to the first paint of the wizard vs %.0f ms for a bare "
                "Qt window (best of %d); goal <= %.1fx; ratio %.2fx (%s)\n",
                wizardBest * 1000, bareBest * 1000, rounds, startupGoal, startupRatio,
                startupRatio <= startupGoal ? "met" : "missed");
    std::printf("wizard memory: %.1f MB peak with 50 videos listed vs %.1f MB with an empty list "
                "(best of %d); goal <= %.2fx; ratio %.2fx (%s)\n",
                listedBest / 1024.0, emptyBest / 1024.0, rounds, memoryGoal, memoryRatio,
                memoryRatio <= memoryGoal ? "met" : "missed");
    return 0;
}
