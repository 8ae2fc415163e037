// vekhost run --scan and --log-scale, run as a separate process on the real
// VekReader.dll: exit status and messages, the host log's requests and the
// scan dialog it reported, the plug-in's debug lines of the finished scan
// (and how many of each), and a screenshot taken after the scan.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "wine/host_process.h"
#include "wine/wine_support.h"

namespace {

using wine_test::ReadText;
using wine_test::Temp;
using Outcome = wine_test::HostOutcome;

// Runs vekhost with its output in files; ends it by force after a minute.
Outcome RunHost(const std::vector<std::string>& args) {
  wine_test::HostProcess process(args, "scan_run");
  EXPECT_TRUE(process.started()) << process.commandLine();
  if (!process.started()) return Outcome{};
  Outcome outcome = process.Wait();
  EXPECT_TRUE(outcome.finished) << "vekhost did not end\n" << outcome.err;
  return outcome;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A two-tone recording of one second written by the host itself.
const std::string& Recording() {
  static const std::string path = [] {
    const std::string file = Temp().File("scan_tone.wav");
    const Outcome made = RunHost({"tone", file, "--seconds", "1", "--channels", "2"});
    EXPECT_EQ(made.exitCode, 0u) << made.err;
    return file;
  }();
  return path;
}

TEST(HostScan, ScanRunsThroughTheEditorAndItsDialog) {
  const std::string hostLog = Temp().File("scan_host.log");
  const std::string debugLog = Temp().File("scan_debug.log");
  const std::string png = Temp().File("scan.png");
  const Outcome outcome =
      RunHost({"run", "--host-log", hostLog, "--debug-log", debugLog, "--open", Recording(),
               "--scan", "1000", "30000", "--screenshot", png});
  ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
  EXPECT_TRUE(Contains(outcome.out, "scan: frames 1000 to 30000\n")) << outcome.out;
  const std::string log = ReadText(hostLog);
  const size_t request = log.find("send FFTScan first=1000 last=30000");
  const size_t dialog = log.find("dialog caption=\"Scanning ...\"");
  ASSERT_NE(request, std::string::npos) << log;
  ASSERT_NE(dialog, std::string::npos) << log;
  EXPECT_LT(request, dialog) << "the dialog comes from the request";
  EXPECT_EQ(Count(log, "dialog caption=\"Scanning ...\""), 1);
  // The scan's debug lines, from the helpers of every processor: one total
  // (both channels' 29000 frames), one end, never more than a hundred
  // updates of the bar, and no stop.
  const std::string debug = ReadText(debugLog);
  EXPECT_EQ(Count(debug, "Init Progress Bar Max=58000 - Min=0\n"), 1) << debug;
  EXPECT_EQ(Count(debug, "End Scan .\n"), 1) << "the scan ran to its end";
  const int updates = Count(debug, "Progress Bar Cur=");
  EXPECT_GE(updates, 1) << debug;
  EXPECT_LE(updates, 100) << debug;
  EXPECT_EQ(Count(debug, "Stop Scan"), 0);
  EXPECT_TRUE(Contains(outcome.out, "screenshot: "));
  EXPECT_TRUE(wine_test::FileExists(png));
}

TEST(HostScan, LogScaleTicksTheBoxOnce) {
  const std::string hostLog = Temp().File("log_scale_host.log");
  const Outcome outcome = RunHost({"run", "--host-log", hostLog, "--open", Recording(),
                                   "--log-scale", "--log-scale", "--scan", "0", "20000"});
  ASSERT_EQ(outcome.exitCode, 0u) << outcome.err;
  EXPECT_EQ(Count(outcome.out, "log scale: on\n"), 2) << outcome.out;
  // The second one finds the box ticked: a second click would untick it.
  EXPECT_EQ(Count(ReadText(hostLog), "click LogScale"), 1);
  EXPECT_TRUE(Contains(outcome.out, "scan: frames 0 to 20000\n"));
}

TEST(HostScan, Failures) {
  struct Row {
    std::vector<std::string> args;
    DWORD exitCode;
    const char* message;
  };
  // arguments -> exit status, part of the message on standard error
  const Row rows[] = {
      {{"run", "--scan", "10"}, 2, "--scan needs two values, START and END"},
      {{"run", "--scan", "20", "10"}, 2, "START 20 must come before END 10"},
      {{"run", "--scan", "5", "5"}, 2, "START 5 must come before END 5"},
      {{"run", "--scan", "-1", "10"}, 2, "bad value for --scan"},
      {{"run", "--scan", "0", "x"}, 2, "bad value for --scan"},
      {{"run", "--scan", "0", "1000"}, 1, "the plug-in ran no scan of frames 0 to 1000"},
  };
  for (const Row& row : rows) {
    std::string joined;
    for (const std::string& arg : row.args) joined += arg + " ";
    const Outcome outcome = RunHost(row.args);
    EXPECT_EQ(outcome.exitCode, row.exitCode) << joined << "\n" << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, row.message)) << joined << "\n" << outcome.err;
  }
}

TEST(HostScan, HelpDescribesBothOptions) {
  const Outcome outcome = RunHost({"--help"});
  ASSERT_EQ(outcome.exitCode, 0u);
  EXPECT_TRUE(Contains(outcome.out, "--scan START END")) << outcome.out;
  EXPECT_TRUE(Contains(outcome.out, "--log-scale")) << outcome.out;
}

}  // namespace
