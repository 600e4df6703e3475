#include "explain/line_walk.hpp"

#include <string>

#include "converter/pass_rules.hpp"
#include "explain/phrases.hpp"
#include "platform/signals.hpp"

namespace veskar::explain {

LineWalk::LineWalk(textfile::FileTable& files, int number)
    : files_(files), number_(number), whole_(files.read_whole(number)) {
  if (!whole_) return;
  lines_.emplace(*whole_);
  ends_ = textfile::scan_line_ends(*whole_);
}

std::size_t LineWalk::next_line() {
  const std::optional<std::size_t> offset = files_.read_offset(number_);
  return offset && lines_ ? lines_->at(*offset) : reads_ + 1;
}

std::string_view LineWalk::read() {
  // A file read whole reads with no host call, and the host's calls are where a request to end
  // is taken: the check, which has nothing to put back, ends at the next line.
  platform::termination_point();
  const std::optional<std::size_t> start = files_.read_offset(number_);
  const std::string_view line = files_.read_line(number_);
  ++reads_;
  const std::optional<std::size_t> end = files_.read_offset(number_);
  const std::optional<std::size_t>& watched = ends_.first_lf_alone;
  if (watched && start && end && *start <= *watched && *watched < *end && lines_) {
    span_ =
        Span{lines_->at(*start), lines_->at(*end - 1), line.size(), converter::is_comment(line)};
  }
  return line;
}

bool LineWalk::at_end() {
  return files_.at_end(number_);
}

bool reads_lf_line_ends(textfile::FileTable& files, int number, const LineWalk& walk) {
  try {
    return walk.holds_lf() && files.reads_lf_line_ends(number);
  } catch (const Failure&) {
    return false;
  }
}

void line_end_findings(const LineWalk& walk, const std::string& file,
                       std::vector<Finding>& findings) {
  if (!walk.whole()) return;
  const textfile::LineEnds& ends = walk.ends();
  textfile::EditorLines lines(*walk.whole());
  // One command for every line end the pass may meet, the page's fix as a command, safe to run
  // twice: with -z sed takes a file without NUL bytes as one piece, so a line end is bytes like
  // any other, and each CR LF, LF alone and CR alone is made CR LF. It keeps the lines that the
  // pass reads, blank ones too, and makes LF alone the line end it was meant to be. (Ending each
  // line with a CR, 's/\r*$/\r/', leaves CR alone as it is and drops the blank line of CR CR LF.)
  const std::string fix =
      "give the file CR LF line ends, for example with: sed -i -z 's/\\r\\?\\n\\|\\r/\\r\\n/g' " +
      for_shell(file);
  const auto more = [](std::size_t count) {
    return count > 1 ? " (and so do " + number(count - 1) + " more)" : std::string();
  };
  if (ends.first_lf_alone) {
    std::string effect = "the pass reads on into the next line";
    if (const auto& span = walk.watched_line()) {
      effect = "the pass reads " + lines_text(span->first, span->last) + " as one line of " +
               counted(span->length, "byte", "bytes");
      if (span->comment) effect += ", a comment, so nothing of it is shown or converted";
    }
    findings.push_back({FindingKind::lf_alone, file, lines.at(*ends.first_lf_alone),
                        "this line ends with LF alone, not CR LF" + more(ends.lf_alone) + ": " +
                            effect + "; " + fix,
                        FailureCode::none, std::nullopt});
  }
  if (ends.first_cr_alone) {
    findings.push_back({FindingKind::cr_alone, file, lines.at(*ends.first_cr_alone),
                        "this line ends with CR alone, not CR LF" + more(ends.cr_alone) +
                            ": the pass ends the line there, but an editor may show it and the "
                            "next as one; " +
                            fix,
                        FailureCode::none, std::nullopt});
  }
  if (ends.mark) {
    const std::size_t behind = walk.whole()->size() - *ends.mark - 1;
    const std::size_t first = lines.at(*ends.mark);
    const std::size_t last = lines.at(walk.whole()->size() - 1);
    findings.push_back({FindingKind::early_mark, file, first,
                        "an end-of-file mark (byte 0x1A) stands here with " +
                            counted(behind, "byte", "bytes") +
                            " behind it: the pass stops reading at it, so nothing of " +
                            lines_text(first, last) + " behind it is read; remove the mark",
                        FailureCode::none, std::nullopt});
  }
}

}  // namespace veskar::explain
