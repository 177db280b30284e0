/*
 * Turns the bytes of a recorded file or stream into timed frames. next() pulls lines through
 * nextLine(), which hands out what takeLine() finds in buffer_; when no line is whole,
 * readOnward() moves the unfinished one to the front and readMore() decodes fresh bytes behind it.
 * A line is a view into buffer_, so it holds only until the following nextLine() call. Position,
 * line number and decoder state live in members, so a Pending result loses nothing and the next
 * call carries on from there.
 */
#include "record/RecordingReader.h"

#include <cstring>
#include <string>

#include "record/RecordingFormat.h"

namespace joystick_udp {

namespace {

constexpr std::size_t kBuffer = 64 * 1024;
// Decoded, a piece of the file takes three times its size at most (TextDecoder::room).
constexpr std::size_t kRaw = kBuffer / 4;

// Nanoseconds as milliseconds, with the decimals they need.
std::string millisecondsText(std::int64_t nanoseconds) {
  std::string text = std::to_string(nanoseconds / 1000000);
  std::int64_t fraction = nanoseconds % 1000000;
  if (fraction != 0) {
    // Adding 1000000 keeps the fraction's leading zeros: 1050000 ns leaves 50000, which becomes
    // "1050000", then "050000", then "05", so the text is "1.05".
    std::string digits = std::to_string(fraction + 1000000).substr(1);
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return text;
}

}  // namespace

RecordingReader::RecordingReader()
    : buffer_(std::make_unique<char[]>(kBuffer)), raw_(std::make_unique<char[]>(kRaw)) {}

long RecordingReader::readMore(std::string& why) {
  const std::size_t room = kBuffer - end_;
  // decode() needs room(wanted) bytes, so the request shrinks as the buffer fills: with 11 bytes
  // free it is (11 - 8) / 3 = 1 byte, whose room of 10 fits.
  const std::size_t wanted = room > TextDecoder::room(kRaw) ? kRaw : (room - 8) / 3;
  const long got = file_.read(raw_.get(), wanted, why);
  if (got < 0) {
    return got;
  }
  // The end of the file is decoded too, with no bytes in: a character left half read comes out
  // now, and takeLine() still finds it in the buffer.
  const std::size_t written =
      decoder_.decode(raw_.get(), static_cast<std::size_t>(got), buffer_.get() + end_, got == 0);
  end_ += written;
  // The end of the file, or bytes that made no character yet (a piece of one that was cut).
  return got == 0 ? 0 : static_cast<long>(written) + (written == 0 ? 1 : 0);
}

std::string RecordingReader::atLine(const std::string& what) const {
  return "line " + std::to_string(lineNumber_) + ": " + what;
}

bool RecordingReader::open(const char* path, std::string& why) {
  if (!file_.open(path, why)) {
    return false;
  }
  // A stream may have nothing to give yet, so its header is left to next(), which knows by
  // headerLine_ still being 0.
  return file_.stream() || readHeader(why) == Line::Got;
}

RecordingReader::Line RecordingReader::readHeader(std::string& why) {
  std::string_view line;
  Line got = Line::Got;
  while ((got = nextLine(line, why)) == Line::Got && isCommentOrBlank(line)) {
  }
  // End turns into Failed here: a file that stops before its header is an error, while one that
  // stops after it is a recording without frames.
  if (got == Line::End) {
    why =
        lineNumber_ == 0 || (lineNumber_ == 1 && line.empty()) ? "is empty" : "holds no header row";
    return Line::Failed;
  }
  if (got != Line::Got) {
    return got;
  }
  layout_ = headerLayout(line);
  if (layout_.channels == 0) {
    why = atLine(
        "not a recording: the header row belongs here, time_ms and the names of 8, 16 or 24 "
        "channels (axis0,...), separated by commas, semicolons or tabs");
    return Line::Failed;
  }
  headerLine_ = lineNumber_;
  return Line::Got;
}

RecordingReader::Line RecordingReader::nextLine(std::string_view& line, std::string& why) {
  for (;;) {
    // Buffered lines go out before ended_ is tested, since the last line may still lie in the
    // buffer when the file ends.
    if (takeLine(line)) {
      if (line.find('\0') != std::string_view::npos) {
        why = atLine(TextDecoder::kNoText);
        return Line::Failed;
      }
      // Catches lines from 4097 bytes up to what the buffer can hold; a longer one never becomes
      // whole and is refused in readOnward().
      if (line.size() > kLongestLine) {
        why = atLine("longer than " + std::to_string(kLongestLine) + " bytes");
        return Line::Failed;
      }
      return Line::Got;
    }
    if (ended_) {
      return Line::End;
    }
    const Line more = readOnward(why);
    if (more != Line::Got) {
      return more;
    }
  }
}

bool RecordingReader::takeLine(std::string_view& line) {
  // A line ends in LF, CR LF, or CR alone (old Mac files). A CR ends its line at once, so a
  // stream's line goes out as soon as it is read; an LF that follows it is then passed over,
  // whenever it comes.
  if (afterCr_ && start_ < end_) {
    start_ += buffer_[start_] == '\n' ? 1 : 0;
    afterCr_ = false;
  }
  const char* const from = buffer_.get() + start_;
  const char* const last = buffer_.get() + end_;
  const char* at = from;
  while (at < last && *at != '\n' && *at != '\r') {
    ++at;
  }
  const bool lineEnd = at < last;
  // Without a line end, the rest counts as a line only once the file has ended and at least one
  // byte is left, so a file that closes with LF gives no extra empty line.
  if (!lineEnd && !(ended_ && start_ < end_)) {
    return false;
  }
  line = std::string_view(from, static_cast<std::size_t>(at - from));
  std::size_t after = static_cast<std::size_t>(at - buffer_.get());
  if (lineEnd) {
    afterCr_ = *at == '\r';
    ++after;
  }
  start_ = after;
  unterminated_ = !lineEnd;
  ++lineNumber_;
  return true;
}

RecordingReader::Line RecordingReader::readOnward(std::string& why) {
  std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
  end_ -= start_;
  start_ = 0;
  // nextLine() comes here only when no line is whole, so a full buffer is all one line. With 10
  // bytes free readMore() would ask for (10 - 8) / 3 = 0 bytes, which could pass for the end of
  // the file. takeLine() has not counted this line, hence the increment.
  if (kBuffer - end_ <= 10) {
    ++lineNumber_;
    why = atLine("longer than " + std::to_string(kLongestLine) + " bytes");
    return Line::Failed;
  }
  const long got = readMore(why);
  // Tested before the general failure, or a stream that is merely waiting would be reported as
  // unreadable.
  if (got == InputFile::kNothingYet) {
    return Line::Pending;
  }
  if (got < 0) {
    why = "cannot be read (" + why + ")";
    return Line::Failed;
  }
  ended_ = got == 0;
  return Line::Got;
}

RecordingReader::Next RecordingReader::next(std::int64_t& nanoseconds, std::uint16_t* values,
                                            std::string& why) {
  if (headerLine_ == 0) {
    switch (readHeader(why)) {
      case Line::Got:
        break;
      case Line::Pending:
        return Next::Pending;
      case Line::End:
      case Line::Failed:
        return Next::Bad;
    }
  }
  std::string_view line;
  for (;;) {
    switch (nextLine(line, why)) {
      case Line::End:
        return Next::End;
      case Line::Failed:
        return Next::Bad;
      case Line::Pending:
        return Next::Pending;
      case Line::Got:
        break;
    }
    if (!isCommentOrBlank(line)) {
      break;
    }
  }
  std::string wrong;
  if (!readFrameLine(line, layout_, nanoseconds, values, wrong)) {
    if (unterminated_) {
      // The writing stopped inside this line: what came before it replays.
      tornLine_ = lineNumber_;
      return Next::End;
    }
    why = atLine(wrong);
    return Next::Bad;
  }
  // Equal times pass. anyFrame_ keeps a stale lastTime_ out of the test for the first frame, also
  // after rewind().
  if (anyFrame_ && nanoseconds < lastTime_) {
    why = atLine("time goes back: " + millisecondsText(nanoseconds) + " after " +
                 millisecondsText(lastTime_));
    return Next::Bad;
  }
  anyFrame_ = true;
  lastTime_ = nanoseconds;
  return Next::Frame;
}

bool RecordingReader::rewind(std::string& why) {
  if (!file_.rewind(why)) {
    why = "cannot be read again (" + why + ")";
    return false;
  }
  start_ = end_ = 0;
  decoder_.reset();
  ended_ = false;
  afterCr_ = false;
  lineNumber_ = 0;
  anyFrame_ = false;
  std::string_view line;
  // layout_ is kept from the first reading, so the lines up to the header are counted past, not
  // parsed again.
  while (lineNumber_ < headerLine_) {
    if (nextLine(line, why) != Line::Got) {
      why = "changed while it was replayed";
      return false;
    }
  }
  return true;
}

}  // namespace joystick_udp
