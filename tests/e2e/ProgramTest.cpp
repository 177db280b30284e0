// The built program end to end: its command line, every line it prints (each stream, and both
// merged in order), its exit status and the datagrams a loopback receiver gets.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "e2e/ProgramRunner.h"

namespace {

using std::chrono::milliseconds;

std::string startLine(const std::string& frequency) {
  return "Starting joystick reader with frequency: " + frequency + " Hz\n";
}

const std::string kUsageTail = " send.ip.addr.v4 [Frequency]\n";

// What a run with one pad "Pad" of 3 axes, 5 buttons and a hat prints before the loop.
std::string description(const std::string& name = "Pad") {
  return "Found 1 joystick(s)\nOpened joystick: " + name +
         "\nAxes: 3, Buttons: 5, Balls: 0, Hats: 1\n";
}

std::vector<std::string> onePad(int passes) {
  return {"VJOY_DEVICES=" + pad(3, 5, 1, "Pad"), "VJOY_AXES=-32768,0,32767", "VJOY_BUTTONS=10100",
          "VJOY_PASSES=" + std::to_string(passes)};
}

std::string repeated(const std::string& line, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) {
    all += line;
  }
  return all;
}

const std::vector<std::uint16_t> kPadFrame{1000, 1500, 1999, 1500, 1500, 1500, 1500, 1500,
                                           2000, 1000, 2000, 1000, 1000, 1500, 1500, 1500,
                                           1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};

TEST(Program, StreamsUntilTheJoystickIsUnplugged) {
  RunOptions options;
  options.arguments = {"127.20.0.1", "1000"};
  options.environment = onePad(3);
  options.receiveOn = "127.20.0.1";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, startLine("1000") + description() +
                         "Sending data to 127.20.0.1:1066\n"
                         "Exiting...\n");
  EXPECT_EQ(run.err, "");
  // The removal is noticed during the third refresh, so the third frame is still sent.
  ASSERT_EQ(run.datagrams.size(), 3u);
  EXPECT_EQ(run.datagrams[0].bytes, wireBytes(kPadFrame));
  EXPECT_EQ(run.datagrams[1].bytes, wireBytes(kPadFrame));
  EXPECT_EQ(run.datagrams[2].bytes.size(), 48u);
}

TEST(Program, WithoutArgumentsSendsToLoopbackAtFiveHertz) {
  RunOptions options;
  options.environment = onePad(2);
  options.receiveOn = "127.0.0.1";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, startLine("5") + description() +
                         "Sending data to 127.0.0.1:1066\n"
                         "Exiting...\n");
  EXPECT_EQ(run.datagrams.size(), 2u);
}

TEST(Program, OneArgumentChangesOnlyTheAddress) {
  RunOptions options;
  options.arguments = {"127.20.0.2"};
  options.environment = onePad(1);
  options.receiveOn = "127.20.0.2";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(0, startLine("5").size()), startLine("5"));
  EXPECT_EQ(run.datagrams.size(), 1u);
}

TEST(Program, FirstReadFailingSendsNothing) {
  RunOptions options;
  options.arguments = {"127.20.0.3"};
  options.environment = onePad(0);
  options.receiveOn = "127.20.0.3";
  options.mergeStreams = true;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, startLine("5") + description() +
                         "Sending data to 127.20.0.3:1066\n"
                         "Exiting...\n");
  EXPECT_TRUE(run.datagrams.empty());
}

// The same run twice: each stream on its own, then both through one pipe in event order.
TEST(Program, InvalidAddressFailsEveryPassAndStillCountsThem) {
  RunOptions options;
  options.arguments = {"abc", "5000"};
  options.environment = onePad(101);
  const RunResult separate = runProgram(options);
  EXPECT_EQ(separate.status, 0);
  EXPECT_EQ(separate.out, startLine("5000") + description() +
                              "Sending data to abc:1066\n"
                              "Sent 100 packets\n"
                              "Exiting...\n");
  EXPECT_EQ(separate.err, "Invalid address: abc\n" + repeated("Failed to send UDP packet\n", 101));

  options.mergeStreams = true;
  const RunResult merged = runProgram(options);
  EXPECT_EQ(merged.status, 0);
  EXPECT_EQ(merged.out, startLine("5000") + description() + "Invalid address: abc\n" +
                            "Sending data to abc:1066\n" +
                            repeated("Failed to send UDP packet\n", 100) + "Sent 100 packets\n" +
                            "Failed to send UDP packet\n" + "Exiting...\n");
}

TEST(Program, RefusedSendsAreReportedOnEveryPass) {
  RunOptions options;
  options.arguments = {"127.255.255.255", "-2"};
  options.environment = onePad(2);
  options.mergeStreams = true;
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  const std::string failure =
      "Send failed: " + std::to_string(EACCES) + "\nFailed to send UDP packet\n";
  EXPECT_EQ(run.out, startLine("-2") + description() + "Sending data to 127.255.255.255:1066\n" +
                         failure + failure + "Exiting...\n");
}

TEST(Program, ProgressLineEveryHundredPasses) {
  RunOptions options;
  options.arguments = {"127.20.0.4", "2000"};
  options.environment = onePad(201);
  options.receiveOn = "127.20.0.4";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, startLine("2000") + description() +
                         "Sending data to 127.20.0.4:1066\n"
                         "Sent 100 packets\n"
                         "Sent 200 packets\n"
                         "Exiting...\n");
  EXPECT_EQ(run.datagrams.size(), 201u);
}

TEST(Program, PausesThePeriodBetweenDatagrams) {
  RunOptions options;
  options.arguments = {"127.20.0.5", "3"};
  options.environment = onePad(3);
  options.receiveOn = "127.20.0.5";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.out.substr(0, startLine("3").size()), startLine("3"));
  ASSERT_EQ(run.datagrams.size(), 3u);
  for (std::size_t i = 1; i < run.datagrams.size(); ++i) {
    EXPECT_GE(run.datagrams[i].arrival - run.datagrams[i - 1].arrival, milliseconds(333));
  }
}

TEST(Program, OpensTheFirstOfTwoJoysticks) {
  RunOptions options;
  options.arguments = {"127.20.0.6", "1000"};
  options.environment = {"VJOY_DEVICES=" + pad(3, 5, 1, "Pad") + ";" + pad(2, 2, 0, "Other"),
                         "VJOY_AXES=-32768,0,32767", "VJOY_BUTTONS=10100", "VJOY_PASSES=2"};
  options.receiveOn = "127.20.0.6";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Found 2 joystick(s)\nOpened joystick: Pad\n"), std::string::npos)
      << run.out;
  ASSERT_FALSE(run.datagrams.empty());
  EXPECT_EQ(run.datagrams[0].bytes, wireBytes(kPadFrame));
}

TEST(Program, JoystickWithoutNameIsStillDescribed) {
  RunOptions options;
  options.arguments = {"127.20.0.7"};
  options.environment = onePad(0);
  options.environment.push_back("VJOY_NO_NAME=1");
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(description("(no name)")), std::string::npos) << run.out;
}

struct FailureCase {
  const char* what;
  std::vector<std::string> environment;
  std::string merged;  // after the start line
  std::string out;
  std::string err;
};

class OpenFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OpenFailure, EndsWithStatusOneAfterItsLine) {
  RunOptions options;
  options.arguments = {"127.20.0.8"};
  options.environment = GetParam().environment;
  const RunResult separate = runProgram(options);
  EXPECT_EQ(separate.status, 1);
  EXPECT_EQ(separate.out, startLine("5") + GetParam().out);
  EXPECT_EQ(separate.err, GetParam().err);
  EXPECT_EQ(separate.sdlInits, 1);

  options.mergeStreams = true;
  const RunResult merged = runProgram(options);
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(merged.out, startLine("5") + GetParam().merged);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OpenFailure,
    ::testing::Values(
        FailureCase{"NoJoystick", {}, "No joysticks found\n", "", "No joysticks found\n"},
        FailureCase{"SdlDoesNotStart",
                    {"VJOY_FAIL=init", "VJOY_DEVICES=" + pad(2, 2, 0, "Pad")},
                    "SDL initialization failed: injected start-up failure\n",
                    "",
                    "SDL initialization failed: injected start-up failure\n"},
        FailureCase{"JoystickDoesNotOpen",
                    {"VJOY_FAIL=open", "VJOY_DEVICES=" + pad(2, 2, 0, "Pad")},
                    "Found 1 joystick(s)\nFailed to open joystick: injected open failure\n",
                    "Found 1 joystick(s)\n",
                    "Failed to open joystick: injected open failure\n"}),
    [](const auto& test) { return std::string(test.param.what); });

struct CallCase {
  const char* what;
  std::vector<std::string> arguments;
  const char* programPath;
  std::string out;
  std::string err;
};

class WrongCall : public ::testing::TestWithParam<CallCase> {};

// Ends before SDL is initialised, whatever the text.
TEST_P(WrongCall, EndsWithStatusOne) {
  RunOptions options;
  options.arguments = GetParam().arguments;
  options.programPath = GetParam().programPath;
  options.environment = onePad(1);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.sdlInits, 0);
  EXPECT_FALSE(run.timedOut);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, WrongCall,
    ::testing::Values(
        CallCase{"ThreeArguments",
                 {"127.0.0.1", "5", "x"},
                 "joystick-udp",
                 "",
                 "Usage: joystick-udp" + kUsageTail},
        CallCase{"ManyArguments",
                 {"a", "b", "c", "d", "e", "f"},
                 "/usr/bin/j%s",
                 "",
                 "Usage: /usr/bin/j%s" + kUsageTail},
        CallCase{"EmptyArguments", {"", "", ""}, "", "", "Usage: " + kUsageTail},
        CallCase{"TextFrequency",
                 {"127.0.0.1", "abc"},
                 nullptr,
                 startLine("0"),
                 "Invalid frequency: abc\n"},
        CallCase{"ZeroFrequency",
                 {"127.0.0.1", " -0x"},
                 nullptr,
                 startLine("0"),
                 "Invalid frequency:  -0x\n"},
        CallCase{
            "EmptyFrequency", {"127.0.0.1", ""}, nullptr, startLine("0"), "Invalid frequency: \n"}),
    [](const auto& test) { return std::string(test.param.what); });

struct FrequencyCase {
  const char* what;
  std::string typed;
  std::string shown;
};

class FrequencyForm : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(FrequencyForm, IsShownAsParsed) {
  RunOptions options;
  options.arguments = {"127.20.0.9", GetParam().typed};
  options.environment = onePad(0);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(0, startLine(GetParam().shown).size()), startLine(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FrequencyForm,
    ::testing::Values(FrequencyCase{"Suffix", "10Hz", "10"}, FrequencyCase{"Fraction", "2.5", "2"},
                      FrequencyCase{"Negative", "-3", "-3"}, FrequencyCase{"Spaces", "  +7", "7"},
                      FrequencyCase{"Huge", "99999999999", "2147483647"},
                      FrequencyCase{"HugeNegative", "-99999999999", "-2147483648"}),
    [](const auto& test) { return std::string(test.param.what); });

// Text of any kind reaches only the address conversion and the console, as typed.
TEST(Program, HostileAddressTextIsPrintedAsTyped) {
  const std::string hostile = "%s%n%x\x1b[2J\xff\xfe" + std::string(100000, 'A');
  RunOptions options;
  options.arguments = {hostile, "5000"};
  options.environment = onePad(1);
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "Invalid address: " + hostile + "\nFailed to send UDP packet\n");
  EXPECT_NE(run.out.find("Sending data to " + hostile + ":1066\n"), std::string::npos);
}

class StopSignal : public ::testing::TestWithParam<int> {};

// No handler of SDL's or the program's stands in the way of Ctrl+C or a service manager.
TEST_P(StopSignal, EndsTheProgramAtOnce) {
  RunOptions options;
  options.arguments = {"127.20.0.10"};
  options.environment = onePad(-1);
  options.signal = GetParam();
  options.signalAfter = "Sending data to";
  const RunResult run = runProgram(options);
  EXPECT_EQ(run.terminatedBy, GetParam());
  EXPECT_LT(run.signalToEnd, std::chrono::seconds(1));
  EXPECT_EQ(run.out.find("Exiting..."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& test) {
                           return std::string(test.param == SIGINT ? "Interrupt" : "Terminate");
                         });

}  // namespace
