#include "platform/signer_key_list.h"

#include <cctype>

namespace platform {
namespace {

constexpr char kSetting[] = "[Update] SignerKeySha256 of setup.ini";
constexpr char kSeparators[] = " (keys are separated by \",\" or \";\")";

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

bool IsGrouping(char c) { return c == ' ' || c == '\t' || c == ':'; }

// A character of the entry as the message names it (a byte of a UTF-8 letter is not printed).
std::string Shown(char c) {
    if (!std::isprint(static_cast<unsigned char>(c))) return "a character";
    std::string quoted(3, '"');
    quoted[1] = c;
    return quoted;
}

bool IsBlank(std::string_view text) {
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// The reason an entry is refused, naming the setting, the entry and how keys are separated.
bool FailEntry(std::string* error, int number, const std::string& what) {
    std::string text = kSetting;
    text.append(", key ").append(std::to_string(number)).append(" ").append(what).append(kSeparators);
    return Fail(error, text);
}

// One entry's digits in lower case; false with the reason for anything that is not one key.
bool ReadKey(std::string_view entry, int number, std::string* key, std::string* error) {
    key->clear();
    for (const char c : entry) {
        if (IsGrouping(c)) continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return FailEntry(error, number, "holds " + Shown(c) + ", which is no hex digit");
        *key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (key->empty()) return FailEntry(error, number, "is empty");
    if (key->size() != 64)
        return FailEntry(error, number, "has " + std::to_string(key->size()) + " hex digits, not 64");
    return true;
}

}  // namespace

bool ParseSignerKeyList(std::string_view text, std::vector<std::string>* keys, std::string* error) {
    keys->clear();
    if (IsBlank(text))
        return Fail(error, std::string("no signer key for the update (") + kSetting + ", 64 hex digits)");
    std::size_t start = 0;
    for (int number = 1;; ++number) {
        const std::size_t end = text.find_first_of(",;", start);
        std::string key;
        if (!ReadKey(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), number,
                     &key, error)) {
            keys->clear();
            return false;
        }
        keys->push_back(key);
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace platform
