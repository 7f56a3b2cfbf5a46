#include "ui/text_layout.h"

namespace kivoran::ui {

char32_t AccessText::accessKey() const {
  return accessAt < 0 ? 0 : lowerAscii(text[static_cast<std::size_t>(accessAt)]);
}

AccessText parseAccess(std::string_view caption) {
  AccessText out;
  std::u32string raw = toUtf32(caption);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == U'&' && i + 1 < raw.size()) {
      ++i;
      if (raw[i] != U'&' && out.accessAt < 0) out.accessAt = static_cast<int>(out.text.size());
    }
    out.text += raw[i];
  }
  return out;
}

static std::vector<std::u32string> splitBreaks(std::u32string_view text) {
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (ch == U'\r' || ch == U'\n') {
      // CR LF and LF CR are one break.
      if (i + 1 < text.size() && (text[i + 1] == U'\r' || text[i + 1] == U'\n') && text[i + 1] != ch) ++i;
      lines.emplace_back();
    } else {
      lines.back() += ch;
    }
  }
  return lines;
}

std::vector<std::u32string> wrapText(std::u32string_view text, int width) {
  std::vector<std::u32string> out;
  auto w = static_cast<std::size_t>(width < 1 ? 1 : width);
  for (std::u32string line : splitBreaks(text)) {
    while (line.size() > w) {
      std::size_t cut = line.rfind(U' ', w);
      if (cut == std::u32string::npos || cut == 0) {
        out.push_back(line.substr(0, w));
        line.erase(0, w);
      } else {
        out.push_back(line.substr(0, cut));
        line.erase(0, cut + 1);
      }
    }
    out.push_back(line);
  }
  return out;
}

std::vector<std::u32string> boxLines(std::u32string_view text) {
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\r') {
      if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

}  // namespace kivoran::ui
