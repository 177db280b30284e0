// The recording's format, read and written: lines, bad files with their messages, the replay's
// schedule, and the writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "frame/ChannelNames.h"
#include "record/Recorder.h"
#include "record/RecordingFormat.h"
#include "record/RecordingPlayer.h"
#include "record/RecordingReader.h"
#include "support/CapturedOutput.h"
#include "support/TemporaryFile.h"
#include "support/Utf16.h"

using namespace joystick_udp;

namespace {

using std::chrono::milliseconds;

const std::string kHeader8 = "time_ms,axis0,axis1,axis2,axis3,axis4,axis5,axis6,axis7\n";

std::string header(int channels) {
  std::string line = "time_ms";
  for (int channel = 0; channel < channels; ++channel) {
    line += "," + channelName(channel);
  }
  return line + "\n";
}

TEST(RecordingFormat, WritesAFrameAsMillisecondsAndValues) {
  const std::uint16_t channels[] = {1000, 1500, 2000};
  char line[kFrameLineCapacity];
  EXPECT_EQ(std::string(line, frameLine(0, channels, 3, line)), "0.000,1000,1500,2000\n");
  EXPECT_EQ(std::string(line, frameLine(20013, channels, 1, line)), "20.013,1000\n");
  EXPECT_EQ(std::string(line, frameLine(3'600'000'001, channels, 2, line)),
            "3600000.001,1000,1500\n");
  EXPECT_EQ(recordingHeader(8),
            "# joystick-udp recording: 8 channels a frame, its time in milliseconds from the "
            "start\n" +
                kHeader8);
  EXPECT_EQ(channelName(7), "axis7");
  EXPECT_EQ(channelName(8), "button0");
  EXPECT_EQ(channelName(23), "button15");
}

struct HeaderCase {
  std::string line;
  int channels;
  char separator = ',';
};

class HeaderRow : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderRow, NamesTheChannelCountAndTheSeparator) {
  const RecordingLayout layout = headerLayout(GetParam().line);
  EXPECT_EQ(layout.channels, GetParam().channels) << GetParam().line;
  if (layout.channels != 0) {
    EXPECT_EQ(layout.separator, GetParam().separator) << GetParam().line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HeaderRow,
    ::testing::Values(
        HeaderCase{header(8).substr(0, header(8).size() - 1), 8},
        HeaderCase{header(16).substr(0, header(16).size() - 1), 16},
        HeaderCase{header(24).substr(0, header(24).size() - 1), 24},
        // As a spreadsheet may save it: quoted, spaced, in capitals.
        HeaderCase{"\"time_ms\", \"axis0\",AXIS1,axis2,axis3,axis4,axis5,axis6,Axis7", 8},
        // A spreadsheet's of a locale with a decimal comma, a table's, and one
        // whose empty columns were saved too.
        HeaderCase{"time_ms;axis0;axis1;axis2;axis3;axis4;axis5;axis6;axis7", 8, ';'},
        HeaderCase{"time_ms\taxis0\taxis1\taxis2\taxis3\taxis4\taxis5\taxis6\taxis7", 8, '\t'},
        HeaderCase{"time_ms,axis0,axis1,axis2,axis3,axis4,axis5,axis6,axis7,,,", 8},
        HeaderCase{"time_ms;axis0,axis1;axis2;axis3;axis4;axis5;axis6;axis7", 0},
        HeaderCase{"time_ms,axis0,axis1", 0}, HeaderCase{"", 0},
        HeaderCase{"time,axis0,axis1,axis2,axis3,axis4,axis5,axis6,axis7", 0},
        HeaderCase{"time_ms,axis1,axis0,axis2,axis3,axis4,axis5,axis6,axis7", 0},
        HeaderCase{"\x89PNG\r\n", 0}));

struct FrameLineCase {
  std::string line;
  std::int64_t nanoseconds;  // when it reads
  std::string wrong;         // what it says otherwise
  char separator = ',';      // as the header says
};

class FrameRow : public ::testing::TestWithParam<FrameLineCase> {};

TEST_P(FrameRow, ReadsOrSaysWhatIsWrong) {
  std::int64_t nanoseconds = -1;
  std::uint16_t values[8] = {};
  std::string wrong;
  const bool read =
      readFrameLine(GetParam().line, {GetParam().separator, 8}, nanoseconds, values, wrong);
  EXPECT_EQ(read, GetParam().wrong.empty()) << wrong;
  EXPECT_EQ(wrong, GetParam().wrong);
  if (read) {
    EXPECT_EQ(nanoseconds, GetParam().nanoseconds);
    EXPECT_EQ(values[0], 1000);
    EXPECT_EQ(values[7], 2000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FrameRow,
    ::testing::Values(
        FrameLineCase{"0,1000,1500,1500,1500,1500,1500,1500,2000", 0, ""},
        FrameLineCase{"20.013,1000,1500,1500,1500,1500,1500,1500,2000", 20'013'000, ""},
        FrameLineCase{"0.0000019,1000,1500,1500,1500,1500,1500,1500,2000", 1, ""},
        FrameLineCase{" \"7\" , 1000 ,1500,1500,1500,1500,1500,1500,\"2000\"", 7'000'000, ""},
        FrameLineCase{"0,1000,1500,1500,1500,1500,1500,1500", 0, "7 values, the header says 8"},
        FrameLineCase{"0,1000,1500,1500,1500,1500,1500,1500,2000,1500", 0,
                      "9 values, the header says 8"},
        FrameLineCase{"abc,1000,1500,1500,1500,1500,1500,1500,2000", 0,
                      "time is not a number of milliseconds: abc"},
        FrameLineCase{"-5,1000,1500,1500,1500,1500,1500,1500,2000", 0,
                      "time is not a number of milliseconds: -5"},
        FrameLineCase{"1e3,1000,1500,1500,1500,1500,1500,1500,2000", 0,
                      "time 1e3 is in exponent form: write it in plain digits"},
        FrameLineCase{"9e18,1000,1500,1500,1500,1500,1500,1500,2000", 0,
                      "time 9e18 is in exponent form: write it in plain digits"},
        FrameLineCase{"1000000000000,1000,1500,1500,1500,1500,1500,1500,2000", 0,
                      "time 1000000000000 is beyond the longest recording, 999999999999 ms"},
        FrameLineCase{"999999999999.5,1000,1500,1500,1500,1500,1500,1500,2000",
                      999'999'999'999'500'000, ""},
        // Leading zeros change no value.
        FrameLineCase{"0007,01000,1500,1500,1500,1500,1500,1500,000002000", 7'000'000, ""},
        // A spreadsheet's own forms: a decimal comma where the comma is no separator, or in a
        // quoted field; empty columns at the end.
        FrameLineCase{"20,047;1000;1500;1500;1500;1500;1500;1500;2000", 20'047'000, "", ';'},
        FrameLineCase{"\"20,047\",1000,1500,1500,1500,1500,1500,1500,2000", 20'047'000, ""},
        FrameLineCase{"20.5\t1000\t1500\t1500\t1500\t1500\t1500\t1500\t2000", 20'500'000, "", '\t'},
        FrameLineCase{"0,1000,1500,1500,1500,1500,1500,1500,2000,,,", 0, ""},
        FrameLineCase{"20,047,1000,1500,1500,1500,1500,1500,1500,2000", 0,
                      "9 values, the header says 8"},
        FrameLineCase{"0,1000,1500,1500,1500,1500,2150,1500,2000", 0,
                      "channel 5 (axis5) is 2150, outside 1000..2000"},
        FrameLineCase{"0,999,1500,1500,1500,1500,1500,1500,2000", 0,
                      "channel 0 (axis0) is 999, outside 1000..2000"},
        FrameLineCase{"0,1000,1500,1500,1500,1500,1500,1500,99999999999", 0,
                      "channel 7 (axis7) is 99999999999, outside 1000..2000"},
        FrameLineCase{"0,1000,1500,1500,1500.5,1500,1500,1500,2000", 0,
                      "channel 3 (axis3) is not a whole number: 1500.5"},
        // Text from the file is shown without controls of the terminal's.
        FrameLineCase{"0,1000,\x1b[2J,1500,1500,1500,1500,1500,2000", 0,
                      "channel 1 (axis1) is not a whole number: ?[2J"},
        FrameLineCase{"0,1000,,1500,1500,1500,1500,1500,2000", 0,
                      "channel 1 (axis1) is not a whole number: "}));

struct FileCase {
  const char* what;
  std::string contents;
  std::string error;  // after "Cannot replay <file>: "; empty for a good file
  std::size_t frames = 0;
};

class RecordingFile : public ::testing::TestWithParam<FileCase> {};

// A file is read through once before anything is sent: what is wrong with it is said with the
// line it is in.
TEST_P(RecordingFile, ReadsOrSaysWhereItIsWrong) {
  const FileCase& c = GetParam();
  const TemporaryFile file(c.contents);
  RecordingPlayer player;
  std::string why;
  const bool opened = player.open(file.path().c_str(), false, 0, why);
  EXPECT_EQ(opened, c.error.empty());
  EXPECT_EQ(why, c.error);
  if (opened) {
    EXPECT_EQ(player.frames(), c.frames);
  }
}

const std::string kFrame8 = "1000,1500,1500,1500,1500,1500,1500,2000";
const std::string kNoHeader =
    "not a recording: the header row belongs here, time_ms and the names of 8, 16 or 24 "
    "channels (axis0,...), separated by commas, semicolons or tabs";

// The same values with another separator.
std::string separated(std::string values, char separator) {
  std::replace(values.begin(), values.end(), ',', separator);
  return values;
}
std::string semicolons(const std::string& values) { return separated(values, ';'); }
std::string tabs(const std::string& values) { return separated(values, '\t'); }

INSTANTIATE_TEST_SUITE_P(
    Files, RecordingFile,
    ::testing::Values(
        FileCase{"Plain", "# a comment\n" + kHeader8 + "0," + kFrame8 + "\n20," + kFrame8 + "\n",
                 "", 2},
        // As a spreadsheet on Windows saves it: a byte-order mark, CR LF, a blank last row.
        FileCase{"FromASpreadsheet",
                 "\xEF\xBB\xBFtime_ms,axis0,axis1,axis2,axis3,axis4,axis5,axis6,axis7\r\n0," +
                     kFrame8 + "\r\n20," + kFrame8 + "\r\n,,,,,,,,\r\n",
                 "", 2},
        FileCase{"NoLastNewline", kHeader8 + "0," + kFrame8, "", 1},
        FileCase{"SameTimeTwice", kHeader8 + "5," + kFrame8 + "\n5," + kFrame8 + "\n", "", 2},
        FileCase{"Empty", "", "is empty"},
        FileCase{"OnlyComments", "# nothing\n\n", "holds no header row"},
        FileCase{"HeaderOnly", kHeader8, "holds no frames"},
        FileCase{"NotARecording", "\x89PNG\r\n\x1a\n", "line 1: " + kNoHeader},
        // What spreadsheets save: semicolons and a decimal comma, tabs, quotes around a field
        // that holds the separator, empty columns on every row or on frames only, CR alone.
        FileCase{"Semicolons",
                 "time_ms;axis0;axis1;axis2;axis3;axis4;axis5;axis6;axis7\r\n0;" +
                     semicolons(kFrame8) + "\r\n20,047;" + semicolons(kFrame8) + "\r\n",
                 "", 2},
        FileCase{"Tabs",
                 "time_ms\taxis0\taxis1\taxis2\taxis3\taxis4\taxis5\taxis6\taxis7\n0\t" +
                     tabs(kFrame8) + "\n",
                 "", 1},
        FileCase{"QuotedDecimalComma", kHeader8 + "0," + kFrame8 + "\n\"20,047\"," + kFrame8 + "\n",
                 "", 2},
        FileCase{"EmptyColumnsOnEveryRow",
                 "time_ms,axis0,axis1,axis2,axis3,axis4,axis5,axis6,axis7,,\n0," + kFrame8 +
                     ",,\n20," + kFrame8 + ",,\n",
                 "", 2},
        FileCase{"EmptyColumnsOnFramesOnly", kHeader8 + "0," + kFrame8 + ",,\n", "", 1},
        FileCase{"OldMacLineEnds",
                 "# made on a Mac\r" + kHeader8.substr(0, kHeader8.size() - 1) + "\r0," + kFrame8 +
                     "\r20," + kFrame8 + "\r",
                 "", 2},
        FileCase{"SemicolonsAgainstACommaHeader", kHeader8 + "0;" + semicolons(kFrame8) + "\n",
                 "line 2: 0 values, the header says 8"},
        FileCase{"ValueOutOfRange",
                 kHeader8 + "0," + kFrame8 + "\n20,1000,1500,1500,1500,1500,2150,1500,2000\n",
                 "line 3: channel 5 (axis5) is 2150, outside 1000..2000"},
        FileCase{"TimeGoesBack", kHeader8 + "# two\n20," + kFrame8 + "\n10.5," + kFrame8 + "\n",
                 "line 4: time goes back: 10.5 after 20"},
        FileCase{"TooFewValues",
                 header(24) + "0,1000,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,"
                              "1500,1500,1500,1500\n",
                 "line 2: 17 values, the header says 24"},
        FileCase{"LineTooLong", kHeader8 + std::string(5000, '1') + "\n",
                 "line 2: longer than 4096 bytes"},
        // As Windows PowerShell 5.1's ">" and Excel's "Unicode Text" save it.
        FileCase{"Utf16LittleEndian",
                 utf16Of(kHeader8 + "0," + kFrame8 + "\r\n20," + kFrame8 + "\r\n", true), "", 2},
        FileCase{"Utf16BigEndian", utf16Of(kHeader8 + "0," + kFrame8 + "\n", false), "", 1},
        FileCase{"Utf16AtFault",
                 utf16Of(kHeader8 + "0," + kFrame8 +
                             "\n20,1000,1500,1500,1500,1500,2150,1500,"
                             "2000\n",
                         true),
                 "line 3: channel 5 (axis5) is 2150, outside 1000..2000"},
        FileCase{"Utf16WithoutItsMark", utf16Of(kHeader8 + "0," + kFrame8 + "\n", true, false), "",
                 1},
        // Notepad's "ANSI", an accent in a comment.
        FileCase{"Windows1252", "# Manette \xE9\n" + kHeader8 + "0," + kFrame8 + "\n", "", 1},
        FileCase{"NoText", kHeader8 + std::string("0,1500\0\0\n", 10),
                 "line 2: this is no text: it holds a zero byte"}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(RecordingFile, SaysWhyItCannotBeOpened) {
  const TemporaryFile missing;
  RecordingPlayer player;
  std::string why;
  EXPECT_FALSE(player.open(missing.path().c_str(), false, 0, why));
  EXPECT_FALSE(why.empty());
}

struct Given {
  double nowMs;         // where the schedule stands when the frame is asked for
  double atMs;          // the frame's time on it
  std::uint16_t first;  // its channel 0; 0: the replay has ended
};

struct ScheduleCase {
  const char* what;
  std::string frames;  // the lines after an 8-channel header: "time,channel 0"
  bool loop;
  double shortestRoundMs;
  std::vector<Given> given;
};

class Replay : public ::testing::TestWithParam<ScheduleCase> {};

// Each frame once, in file order, at its time on the schedule; a loop's rounds one after another,
// at least the shortest round long, and whole rounds skipped when the schedule is behind.
TEST_P(Replay, GivesEachFrameWithItsTime) {
  const ScheduleCase& c = GetParam();
  std::string contents = kHeader8;
  for (std::size_t start = 0; start < c.frames.size();) {
    const std::size_t end = c.frames.find(';', start);
    contents += c.frames.substr(start, end - start) + ",1500,1500,1500,1500,1500,1500,1500\n";
    start = end == std::string::npos ? c.frames.size() : end + 1;
  }
  const TemporaryFile file(contents);
  RecordingPlayer player;
  std::string why;
  const auto ns = [](double ms) { return static_cast<std::int64_t>(ms * 1'000'000 + 0.5); };
  ASSERT_TRUE(player.open(file.path().c_str(), c.loop, ns(c.shortestRoundMs), why)) << why;
  ChannelFrame frame;
  for (std::size_t i = 0; i < c.given.size(); ++i) {
    const Given& wanted = c.given[i];
    std::int64_t at = -1;
    const Take take = player.next(frame, at, ns(wanted.nowMs));
    if (wanted.first == 0) {
      EXPECT_EQ(take, Take::Finished) << "frame " << i;
      continue;
    }
    ASSERT_EQ(take, Take::Frame) << "frame " << i << ": " << player.failure();
    EXPECT_EQ(at, ns(wanted.atMs)) << "frame " << i;
    ASSERT_EQ(frame.size(), 24u);
    EXPECT_EQ(frame[0], wanted.first) << "frame " << i;
    EXPECT_EQ(frame[8], kChannelNeutral) << "a channel the file does not carry";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, Replay,
    ::testing::Values(
        ScheduleCase{"Steps",
                     "0,1000;100,1100;200,1200",
                     false,
                     20,
                     {{0, 0, 1000}, {0, 100, 1100}, {0, 200, 1200}, {0, 0, 0}}},
        // Before the first frame's time nothing is due, and equal times come in file order.
        ScheduleCase{"LateStartAndEqualTimes",
                     "50,1000;50,1001;50,1002",
                     false,
                     20,
                     {{0, 50, 1000}, {0, 50, 1001}, {0, 50, 1002}, {0, 0, 0}}},
        // A round lasts to the last frame's time and the gap before it.
        ScheduleCase{
            "Loop",
            "0,1000;100,1100",
            true,
            20,
            {{0, 0, 1000}, {0, 100, 1100}, {0, 200, 1000}, {0, 300, 1100}, {0, 400, 1000}}},
        // A round shorter than a period lasts a period: a one-frame file holds its frame, at the
        // rate; a round of a microsecond goes out once a period.
        ScheduleCase{
            "LoopOfOneFrame", "0,1200", true, 20, {{0, 0, 1200}, {0, 20, 1200}, {0, 40, 1200}}},
        ScheduleCase{"LoopOfAMicrosecond",
                     "0,1000;0.001,1100",
                     true,
                     20,
                     {{0, 0, 1000}, {0, 0.001, 1100}, {0, 20, 1000}, {0, 20.001, 1100}}},
        // A schedule behind by more than a round skips whole rounds, to the one it stands in.
        ScheduleCase{"LoopBehind",
                     "0,1000;100,1100",
                     true,
                     20,
                     {{0, 0, 1000},
                      {0, 100, 1100},
                      {1050, 1000, 1000},
                      {1050, 1100, 1100},
                      {1050, 1200, 1000}}}),
    [](const auto& test) { return std::string(test.param.what); });

// A recording of what it is given, each frame's time from the first, never over a file that is
// there.
TEST(Recorder, WritesEveryFrameAndKeepsWhatIsThere) {
  const TemporaryFile file;
  {
    Recorder recorder;
    std::string why;
    ASSERT_TRUE(recorder.open(file.path().c_str(), 8, why)) << why;
    const Recorder::Clock::time_point start{std::chrono::hours(5)};
    const std::uint16_t first[8] = {1000, 1500, 1500, 1500, 1500, 1500, 1500, 2000};
    const std::uint16_t second[8] = {2000, 1500, 1500, 1500, 1500, 1500, 1500, 1000};
    recorder.record(start, first);
    recorder.record(start + std::chrono::microseconds(20'013), second);
    EXPECT_TRUE(recorder.finish());
  }
  EXPECT_EQ(file.contents(), recordingHeader(8) + "0.000," + kFrame8 +
                                 "\n20.013,2000,1500,1500,1500,1500,1500,1500,1000\n");
  Recorder again;
  std::string why;
  EXPECT_FALSE(again.open(file.path().c_str(), 8, why));
  EXPECT_EQ(why, "it exists already");
  EXPECT_EQ(file.contents().rfind(recordingHeader(8), 0), 0u);
}

// Arrival times can go back a little (the monitor reads two clocks per batch of datagrams); the
// recording's never do, so that it replays.
TEST(Recorder, NeverWritesATimeThatGoesBack) {
  const TemporaryFile file;
  {
    Recorder recorder;
    std::string why;
    ASSERT_TRUE(recorder.open(file.path().c_str(), 8, why)) << why;
    const std::uint16_t values[8] = {1000, 1500, 1500, 1500, 1500, 1500, 1500, 2000};
    const Recorder::Clock::time_point start{std::chrono::hours(5)};
    recorder.record(start, values);
    recorder.record(start + std::chrono::microseconds(10'000), values);
    recorder.record(start + std::chrono::microseconds(9'990), values);
    recorder.record(start + std::chrono::microseconds(10'200), values);
    ASSERT_TRUE(recorder.finish());
  }
  EXPECT_EQ(file.contents(), recordingHeader(8) + "0.000," + kFrame8 + "\n10.000," + kFrame8 +
                                 "\n10.000," + kFrame8 + "\n10.200," + kFrame8 + "\n");
}

// What the recorder writes reads back the same, frame for frame.
TEST(Recorder, WritesWhatThePlayerReads) {
  const TemporaryFile file;
  {
    Recorder recorder;
    std::string why;
    ASSERT_TRUE(recorder.open(file.path().c_str(), 24, why)) << why;
    std::uint16_t values[24];
    for (int frame = 0; frame < 1000; ++frame) {
      for (int channel = 0; channel < 24; ++channel) {
        values[channel] = static_cast<std::uint16_t>(1000 + (frame * 7 + channel) % 1001);
      }
      recorder.record(Recorder::Clock::time_point{} + std::chrono::microseconds(frame * 1500),
                      values);
    }
    ASSERT_TRUE(recorder.finish());
  }
  RecordingReader reader;
  std::string why;
  ASSERT_TRUE(reader.open(file.path().c_str(), why)) << why;
  std::uint16_t values[24];
  std::int64_t nanoseconds = 0;
  for (int frame = 0; frame < 1000; ++frame) {
    ASSERT_EQ(reader.next(nanoseconds, values, why), RecordingReader::Next::Frame);
    EXPECT_EQ(nanoseconds, frame * 1'500'000LL);
    EXPECT_EQ(values[23], 1000 + (frame * 7 + 23) % 1001);
  }
  EXPECT_EQ(reader.next(nanoseconds, values, why), RecordingReader::Next::End);
}

}  // namespace

class TornTail : public ::testing::TestWithParam<std::size_t> {};

// A recording whose writing stopped at any byte of its last lines (a crash, a power cut) still
// replays: the whole lines before the cut, with the torn line left out and named, as a build log
// is read back after a crash.
TEST_P(TornTail, ReplaysTheWholeLinesBeforeTheCut) {
  // Three frames, as the recorder writes them.
  std::string whole = recordingHeader(8);
  const std::vector<std::uint16_t> first{1000, 1500, 1500, 1500, 1500, 1500, 1500, 2000};
  const std::vector<std::uint16_t> second{1250, 1500, 1500, 1500, 1500, 1500, 1500, 1999};
  const std::vector<std::uint16_t> third{2000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  std::vector<std::size_t> lineEnds;  // after each frame's line
  std::int64_t microseconds = 0;
  for (const auto* frame : {&first, &second, &third}) {
    char line[kFrameLineCapacity];
    whole.append(line, frameLine(microseconds, frame->data(), 8, line));
    lineEnds.push_back(whole.size());
    microseconds += 20'013;
  }
  // The cut: from the first frame's line end to the whole file.
  const std::size_t cut = lineEnds[0] + GetParam();
  ASSERT_LE(cut, whole.size());
  const TemporaryFile file(whole.substr(0, cut));
  // A line whose values are all there is a frame, with or without its line end.
  const std::size_t kept = cut + 1 >= lineEnds[2] ? 3 : cut + 1 >= lineEnds[1] ? 2 : 1;
  const bool torn = kept < 3 && cut > lineEnds[kept - 1];

  RecordingPlayer player;
  std::string why;
  ASSERT_TRUE(player.open(file.path().c_str(), false, 0, why)) << why << " at " << cut;
  EXPECT_EQ(player.frames(), kept) << "cut at " << cut;
  // Lines 1 and 2 are the comment and the header; the frames start at line 3.
  EXPECT_EQ(player.tornLine(), torn ? kept + 3 : 0) << "cut at " << cut;
  ChannelFrame frame;
  const std::vector<std::uint16_t>* frames[] = {&first, &second, &third};
  for (std::size_t i = 0; i <= kept; ++i) {
    std::int64_t at = 0;
    const Take take = player.next(frame, at, 0);
    EXPECT_EQ(take, i == kept ? Take::Finished : Take::Frame) << "cut at " << cut;
    if (i < kept) {
      EXPECT_EQ(std::vector<std::uint16_t>(frame.begin(), frame.begin() + 8), *frames[i])
          << "frame " << i << ", cut at " << cut;
    }
  }
}

// Every byte of the last two frames' lines (47 bytes each), and the whole file.
INSTANTIATE_TEST_SUITE_P(Cuts, TornTail, ::testing::Range<std::size_t>(0, 2 * 47 + 1));
