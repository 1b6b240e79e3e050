// The largest mission the header can count, 32,767 flight groups (about
// 120 MB), opened in the main window, listed, its last flight group selected,
// and saved back byte for byte. The same steps run under the sanitizers, in
// about a quarter of a minute. VESSIK_SCALE_FLIGHT_GROUPS sets another count
// for a local run.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <string>

#include "session/qtext.h"
#include "maindriver.h"

namespace vessik::testkit {
namespace {

constexpr int kLargestCount = 32767;

int flightGroupsToTry() {
    if (const char* v = std::getenv("VESSIK_SCALE_FLIGHT_GROUPS"); v && *v) return std::atoi(v);
    return kLargestCount;
}

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM"), -1 when missing.
long statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key + ":")) return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

// Starts a new peak at the present resident size, so the peak measured later
// is the editor's and not the generator's; false where the system does not allow it.
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Compares two large files a block at a time.
bool sameContents(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
    }
    return fa.eof() && fb.eof();
}

class Stopwatch {
public:
    double lap() {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
        return ms;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

using ScaleTest = MainWindowTest;

TEST_F(ScaleTest, LargestMissionOpensListsAndSavesBackIdentical) {
    const int n = flightGroupsToTry();
    ASSERT_GE(n, 1);
    ASSERT_LE(n, kLargestCount);
    MissionShape shape;
    shape.flightGroups = n;
    shape.messages = 5;
    shape.seed = 41;
    std::vector<std::uint8_t> bytes = makeMissionBytes(shape);
    // Loading a flight group makes the And/Or and method buttons show a choice,
    // and a button that becomes selected stores its value; in the last record
    // those bytes already hold what the buttons will store.
    const std::size_t last =
        block::kHeader + block::kHeaderRest + block::kFlightGroup * static_cast<std::size_t>(n - 1);
    bytes[last + fgrec::ArrivalAndOr.offset] = 1;
    bytes[last + fgrec::ArrivalViaMothership.offset] = 1;
    bytes[last + fgrec::DepartureViaMothership.offset] = 0;
    const std::string original = dir.file("original.tie");
    ASSERT_TRUE(writeBytes(original, bytes));
    const std::size_t size = bytes.size();
    // The figures below are the editor's, not this copy's.
    bytes.clear();
    bytes.shrink_to_fit();
    malloc_trim(0);

    const std::string path = dir.file("large.tie");
    std::filesystem::copy_file(original, path);
    const bool peakReset = resetPeak();
    const long residentBefore = statusKilobytes("VmRSS");
    Stopwatch clock;
    script->openAnswers.push_back(QString::fromStdString(path));
    QTest::mouseClick(ctl<QToolButton>("SpeedButton2"), Qt::LeftButton);
    const double openMs = clock.lap();
    ASSERT_TRUE(script->errors.isEmpty()) << script->errors.join("\n").toStdString();
    ASSERT_EQ(doc.flightGroupCount(), n);
    ASSERT_EQ(fgList()->count(), n);
    EXPECT_EQ(ctl<QLabel>("lblTFGs")->text(), QString::number(n));
    EXPECT_EQ(fgList()->rowText(0), ui::fromBytes(doc.listText(1)));
    EXPECT_EQ(fgList()->rowText(n - 1), ui::fromBytes(doc.listText(n)));

    clock.lap();
    selectFg(n);
    const double selectMs = clock.lap();
    EXPECT_EQ(window->currentFg(), n);
    EXPECT_EQ(fgList()->currentRow(), n - 1);
    EXPECT_EQ(edit("EditFGName")->text(), ui::fromBytes(doc.text(n, fgrec::Name)));
    // Both mothership lists name every flight group.
    EXPECT_EQ(combo("ComboArrMship1")->count(), n);
    EXPECT_EQ(combo("ComboFGDepMShip")->count(), n);
    EXPECT_FALSE(window->edits().isModified());

    clock.lap();
    QTest::mouseClick(ctl<QToolButton>("SpeedButton1"), Qt::LeftButton);
    const double saveMs = clock.lap();
    const long peak = statusKilobytes("VmHWM");
    EXPECT_TRUE(script->errors.isEmpty()) << script->errors.join("\n").toStdString();
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_TRUE(sameContents(path, original)) << "the saved file differs from the one opened";

    if (n == kLargestCount) {
        // The header holds no larger count: adding one more flight group, or
        // the wizard's pair, is refused, so the mission stays one that reads back.
        QTest::mouseClick(ctl<QToolButton>("SpeedButton6"), Qt::LeftButton);
        QApplication::processEvents();  // the error box opens after the click
        EXPECT_EQ(doc.flightGroupCount(), n);
        EXPECT_EQ(script->errors.size(), 1);
        QTest::mouseClick(ctl<QToolButton>("SpeedButton5"), Qt::LeftButton);
        auto* wizard = window->findChild<QDialog*>("Tfrmhpwizard");
        ASSERT_NE(wizard, nullptr);
        pickRow(wizard->findChild<QComboBox*>("ComboBox1"), 0);
        pickRow(wizard->findChild<QComboBox*>("ComboBox2"), 1);
        QTest::mouseClick(wizard->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(doc.flightGroupCount(), n);
        EXPECT_EQ(script->errors.size(), 2);
        EXPECT_FALSE(window->edits().isModified());
        EXPECT_EQ(fgList()->count(), n);
    }

    std::cout << "scale: " << n << " flight groups, " << size / 1000000 << " MB: open and list " << openMs
              << " ms, select the last " << selectMs << " ms, save " << saveMs << " ms; resident "
              << residentBefore / 1024 << " MB before opening, peak " << peak / 1024 << " MB"
              << (peakReset ? "" : " (the peak includes generating the file)") << std::endl;
}

}  // namespace
}  // namespace vessik::testkit
