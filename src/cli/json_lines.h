#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tressel::cli {

// Names as JSON strings, whatever bytes the system gave. Valid UTF-8 is written as
// it is (quotes, backslashes and control characters escaped); a byte that is no part
// of valid UTF-8 is written as the escape \udcXX, XX its value (80 to ff). Valid
// UTF-8 never holds such a lone low surrogate, so the bytes come back exactly: as
// Python reads them with json.loads(...) and .encode('utf-8', 'surrogateescape'),
// and as ParseJsonObject() reads them.
void AppendJsonString(std::string& out, std::string_view bytes);

// A value of the flat objects tressel-copy writes: null, true or false, a whole
// number, or a string (its bytes, escapes undone).
using JsonValue = std::variant<std::nullptr_t, bool, std::int64_t, std::string>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

// Reads one line that holds one flat JSON object (no nested objects or arrays,
// numbers whole). nullopt, with `error` saying why, for anything else: a line cut
// short, a key twice, a surrogate escape that stands for no byte or character.
std::optional<JsonObject> ParseJsonObject(std::string_view line, std::string& error);

// The string under `key`, or nullptr when there is none or it is no string.
const std::string* StringIn(const JsonObject& object, std::string_view key);
// The whole number under `key`, or nullopt.
std::optional<std::int64_t> NumberIn(const JsonObject& object, std::string_view key);
// The truth value under `key`, or nullopt.
std::optional<bool> FlagIn(const JsonObject& object, std::string_view key);

}  // namespace tressel::cli
