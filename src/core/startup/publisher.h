#pragma once

#include <string_view>

// The publisher's own values, set once here and shown by both windows.
namespace tressel::core {

inline constexpr std::string_view kProductName = "Tressel";
// Shown under the logo of the main window.
inline constexpr std::string_view kPublisherAddress = "tressel.test";
// Opened in the default browser by a click on a logo.
inline constexpr std::string_view kPublisherUrl = "https://tressel.test/";

// The About text's names (Latin and Persian script).
inline constexpr std::string_view kPublisherDomain = "tressel.test";
inline constexpr std::string_view kAuthorLatin = "Arash Karimi";
inline constexpr std::string_view kAuthorPersian = "آرش کریمی";
inline constexpr std::string_view kFriendLatin = "Kaveh Ahmadi";
inline constexpr std::string_view kFriendPersian = "کاوه احمدی";
inline constexpr std::string_view kFriendSite = "harborlight.test";

}  // namespace tressel::core
