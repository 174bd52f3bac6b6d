#include "diagnostics/CsvField.h"

namespace flox::diagnostics {
namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// The characters with which a spreadsheet begins a formula.
bool StartsFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos;
}

}  // namespace

std::string QuoteLeft(std::string_view text, std::size_t count) {
  text = text.substr(0, count);
  std::string field(1, '"');
  if (StartsFormula(text)) field += '\'';
  for (const char c : text) {
    if (c == '"') {
      field += "\"\"";
    } else {
      field += IsControl(c) ? ' ' : c;
    }
  }
  field += '"';
  return field;
}

std::string QuotingLoss(std::string_view text) {
  for (const char c : text) {
    if (IsControl(c)) {
      constexpr char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      return std::string("holds the control byte 0x") + kHex[byte >> 4] + kHex[byte & 0xF];
    }
  }
  if (text.size() >= 2 && text.front() == '\'' && StartsFormula(text.substr(1))) {
    return "begins with ' before " + std::string(1, text[1]) + ", which reads back as the guard against a formula";
  }
  return {};
}

std::optional<std::string> UnquoteField(std::string_view field, std::string& problem) {
  if (field.empty() || field.front() != '"') {
    problem = "does not begin with a quote";
    return std::nullopt;
  }
  std::string text;
  for (std::size_t i = 1; i < field.size(); ++i) {
    if (field[i] != '"') {
      text += field[i];
    } else if (i + 1 == field.size()) {
      if (text.size() >= 2 && text.front() == '\'' && StartsFormula(std::string_view(text).substr(1))) text.erase(0, 1);
      return text;
    } else if (field[i + 1] == '"') {
      text += '"';
      ++i;
    } else {
      problem = "has a lone quote inside or text after its closing quote";
      return std::nullopt;
    }
  }
  problem = "has no closing quote";
  return std::nullopt;
}

}  // namespace flox::diagnostics
