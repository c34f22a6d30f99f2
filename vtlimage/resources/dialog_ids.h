// Names of the image converter's window, its class and its controls.
#pragma once

namespace vtlimage {

inline constexpr char kDialogName[] = "VTLIMAGE";
inline constexpr char kClassName[] = "VtlImage";
inline constexpr char kIconName[] = "VtlImage";
inline constexpr char kMessageCaption[] = "VtlImage";

inline constexpr int ID_CONVERT = 1;
inline constexpr int ID_CANCEL = 2;  // "Cancel", "&Ok" after a conversion
inline constexpr int ID_CATEGORY_LABEL = 8;
inline constexpr int ID_ITEM_LABEL = 9;
inline constexpr int ID_DIRECTORY = 2020;
inline constexpr int ID_CATEGORY = 2139;
inline constexpr int ID_STATUS = 2260;
inline constexpr int ID_ITEM = 2407;
inline constexpr int ID_DIRECTORY_LABEL = 65534;
inline constexpr int ID_SEPARATOR = 65533;
inline constexpr int ID_STATUS_LABEL = 65532;

inline constexpr char kOkText[] = "&Ok";

}  // namespace vtlimage
