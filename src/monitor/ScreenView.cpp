/*
 * Runs the monitor's screen as one loop: wait, drain the waiting datagrams into facts_, and redraw
 * from facts_ when the time comes or a request asks for it. Each datagram is credited to its
 * sender first, then read as MAVLink if a reader was given and as a plain frame if not. Figures
 * that change with time, such as rates and ages, are worked out at each draw, so they move on even
 * while nothing arrives. The sender table outlives the view, and latest_ points into it.
 */
#include "monitor/ScreenView.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "monitor/Output.h"
#include "monitor/Receiving.h"

namespace joystick_udp {

namespace {

using Clock = LinkStats::Clock;

// Keeps the fraction: a gap of 1500 microseconds gives 1.5, not 1.
double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// The senders heard of late, and the latest one's stream. Sources is large, so it is made once.
Sources& sources() {
  static Sources made;
  return made;
}

// Fills in what the screen shows of the senders and the latest one's stream.
void fillSenderFacts(const Sources& sources, Sources::Source* latest, Clock::time_point now,
                     ScreenFacts& facts) {
  std::array<const Sources::Source*, Sources::kTracked> recent{};
  facts.senders = sources.recent(now, recent);
  // With all 8 places heard within the second, further senders may have lost theirs, so the count
  // is only a lower bound.
  facts.moreSenders = facts.senders == Sources::kTracked;
  facts.otherSenders.clear();
  char text[kSourceTextSize];
  std::size_t shown = 0;
  // Names at most two senders besides the latest, newest first: with A the latest and B, C and D
  // also recent, the text is "B, C".
  for (std::size_t i = 0; i < facts.senders && shown < 2; ++i) {
    if (recent[i] != latest) {
      sourceText(recent[i]->sender, text);
      facts.otherSenders += (shown++ > 0 ? ", " : "") + std::string(text);
    }
  }
  // Before the first datagram there is no stream to describe, so the fields below keep what they
  // hold.
  if (latest == nullptr) {
    return;
  }
  sourceText(latest->sender, text);
  facts.source = text;
  facts.silent = latest->entry.silent(now);
  facts.rateHz = latest->entry.rate(now);
  facts.medianGapMs = milliseconds(latest->entry.medianGap(now));
  facts.worstGapMs = milliseconds(latest->entry.worstGap(now));
}

// The screen's line of MAVLink figures.
std::string mavlinkFigures(const MavlinkReader& mavlink, Clock::time_point now) {
  char text[128];
  char age[32] = "none";
  // Stays "none" until a heartbeat is heard; one 2500 ms old then reads "2.5 s ago".
  if (mavlink.heardHeartbeat()) {
    std::snprintf(age, sizeof age, "%.1f s ago",
                  milliseconds(now - mavlink.lastHeartbeat()) / 1000);
  }
  const MavlinkIds from = mavlink.sender();
  std::snprintf(text, sizeof text,
                "MAVLink from %u/%u   heartbeat %s   bad checksums %llu   lost %llu",
                mavlink.heard() ? static_cast<unsigned>(from.system) : 0u,
                mavlink.heard() ? static_cast<unsigned>(from.component) : 0u, age,
                static_cast<unsigned long long>(mavlink.badChecksums()),
                static_cast<unsigned long long>(mavlink.lost()));
  return text;
}

}  // namespace

ScreenView::ScreenView(DatagramSocket& socket, const char* address, std::uint16_t port,
                       int channels, bool gamepadLayout, Requests& requests,
                       SenderRecording& recording, MavlinkReader* mavlink, Proofs& proofs)
    : socket_(socket),
      channels_(channels),
      requests_(requests),
      recording_(recording),
      mavlink_(mavlink),
      proofs_(proofs),
      hints_(channels) {
  // These facts are set once, before the first draw; only channelCount can change later, with the
  // MAVLink messages read.
  facts_.listening = std::string(address) + ":" + std::to_string(port);
  facts_.gamepadLayout = gamepadLayout;
  facts_.channelCount = channels;
  facts_.knowsDrops = socket.knowsDrops();
  facts_.mavlink = mavlink != nullptr;
}

void ScreenView::run() {
  requests_.handleScreen();
  Output output(requests_);
  Terminal terminal(output, requests_);
  terminal.size(facts_.columns, facts_.rows);
  bool redraw = true;
  Clock::time_point nextDraw = Clock::now();
  while (!requests_.stop()) {
    // takeRequests() stands first so that a redraw already due cannot short-circuit it and leave
    // requests untaken.
    redraw = takeRequests(terminal) || redraw;
    // Rounded up, so 0.4 ms left waits 1 ms; cut to 0 it would skip the wait and spin until the
    // draw is due.
    const auto untilDraw = std::chrono::ceil<std::chrono::milliseconds>(nextDraw - Clock::now());
    if (!redraw && untilDraw.count() > 0) {
      waitForDatagram(socket_, requests_,
                      static_cast<int>(std::min<std::int64_t>(untilDraw.count(), kRedrawMs)));
    }
    // Batches until the queue is empty or the screen is due, so a flood never stops redraws; a
    // request is seen between batches.
    socket_.drain(
        nextDraw, [this] { return !requests_.stop(); },
        [this](std::size_t count) {
          for (std::size_t i = 0; i < count; ++i) {
            take(socket_.datagram(i));
          }
        });
    const Clock::time_point now = Clock::now();
    // A stop ends the loop without another draw; datagrams that come early only update the facts,
    // and the loop waits again.
    if (requests_.stop() || (now < nextDraw && !redraw)) {
      continue;
    }
    redraw = false;
    draw(terminal, now);
    // Counted from before the draw, so a draw that takes 20 ms leaves 30 ms of the 50 and does not
    // stretch the interval.
    nextDraw = now + kRedraw;
  }
}

bool ScreenView::takeRequests(Terminal& terminal) {
  bool redraw = false;
  if (requests_.takeSuspend()) {
    // Gives the shell its screen back, stops, and takes the screen again when continued.
    terminal.leave();
    requests_.suspendNow();
    terminal.enter();
    redraw = true;
  }
  if (requests_.takeResized()) {
    terminal.size(facts_.columns, facts_.rows);
    redraw = true;
  }
  // Asked first, so the flag is cleared even when a redraw is due already; the continue that ends
  // suspendNow() then causes no second redraw.
  return requests_.takeContinued() || redraw;
}

void ScreenView::take(const ReceivedDatagram& datagram) {
  ++facts_.datagrams;
  latest_ = &sources().heard(datagram.sender(), datagram.arrival);
  if (mavlink_ != nullptr) {
    takeMavlink(datagram);
    return;
  }
  DecodedDatagram decoded;
  proofs_.frame(datagram, channels_, decoded);
  // Given frames that failed to decode as well, since the recording counts those of another
  // channel count; decoded must be filled by then.
  recording_.take(datagram, decoded);
  facts_.malformed += decoded.frame ? 0 : 1;
  facts_.outOfRange += decoded.outOfRange ? 1 : 0;
  // A bad datagram leaves the last good channels on the screen, and a good frame takes the hint
  // about another channel count away.
  if (decoded.frame) {
    facts_.channels = decoded.channels;
    facts_.haveFrame = true;
    facts_.otherFrameChannels = 0;
  } else if (const int other = hints_.otherFrame(datagram.size)) {
    facts_.otherFrameChannels = other;
  }
}

void ScreenView::takeMavlink(const ReceivedDatagram& datagram) {
  const MavlinkReader::Read& read = mavlink_->take(datagram);
  facts_.malformed += read.kind == MavlinkReader::Read::Kind::NotMavlink ? 1 : 0;
  // Only a message whose checksum holds is put to the proofs, so noise is not counted as unsigned
  // or wrongly signed.
  if (read.kind != MavlinkReader::Read::Kind::NotMavlink &&
      read.kind != MavlinkReader::Read::Kind::BadChecksum) {
    proofs_.message(datagram);
  }
  // Messages without channel values leave the last ones standing; one that has them also sets how
  // many are shown.
  if (read.decoded.frame) {
    facts_.channels = read.decoded.channels;
    facts_.channelCount = read.decoded.count;
    facts_.haveFrame = true;
  }
}

void ScreenView::draw(Terminal& terminal, Clock::time_point now) {
  // A size polled as well, where the system does not say when it changes (Windows).
  terminal.size(facts_.columns, facts_.rows);
  facts_.dropped = socket_.dropped();
  facts_.recording = !recording_.on()   ? ScreenFacts::Recording::No
                     : recording_.cut() ? ScreenFacts::Recording::CutShort
                                        : ScreenFacts::Recording::On;
  // The facts gathered here must be complete before screenText() reads them below.
  fillSenderFacts(sources(), latest_, now, facts_);
  if (mavlink_ != nullptr) {
    facts_.mavlinkLine = mavlinkFigures(*mavlink_, now);
  }
  facts_.proofLine = proofs_.screenLine();
  terminal.show(screenText(facts_), facts_.rows);
}

}  // namespace joystick_udp
