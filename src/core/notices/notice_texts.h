#pragma once

#include <string_view>

// The notices' exact texts: Persian, a carriage return, English.
namespace tressel::core::texts {

inline constexpr std::string_view kNoFileSelected = "فایلی انتخاب نشده است!\rNo file selected";
// The English part ends with a blank.
inline constexpr std::string_view kNoFolderSelected =
    "پوشه ای انتخاب نشده است!\rNo folder selected ";
// The one notice with no English part.
inline constexpr std::string_view kCopyFailed = "خطا رخ داده است";
inline constexpr std::string_view kCompletion = "اتمام عملیات\rCompletion";
inline constexpr std::string_view kErrorOccurred = "خطا رخ داده است\rError Occurred";
inline constexpr std::string_view kSelectFileFirst =
    "ابتدا فایل را انتخاب کنید\rFirst, select the file";

}  // namespace tressel::core::texts
