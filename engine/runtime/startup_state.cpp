#include "engine/runtime/startup_state.h"

#include <string_view>

namespace {

constexpr int32_t ConstantLength(std::string_view text)
{
    return static_cast<int32_t>(text.size()) | kStringConstantBit;
}

constexpr std::string_view kDefaultFontText = "Times New Roman";
constexpr std::string_view kDefaultHighscoreText = "<nobody>";

// One reference each: the global value below.
StringRecord g_DefaultFontRecord{kDefaultFontText.data(), 1, ConstantLength(kDefaultFontText)};
StringRecord g_DefaultHighscoreRecord{kDefaultHighscoreText.data(), 1, ConstantLength(kDefaultHighscoreText)};

} // namespace

constinit RandomState g_RandomState = RandomState_StartupValue();

constinit RValue g_DefaultFontName{.str = &g_DefaultFontRecord, .flags = 0, .kind = VALUE_STRING};
constinit RValue g_DefaultHighscoreName{.str = &g_DefaultHighscoreRecord, .flags = 0, .kind = VALUE_STRING};

const char* const g_RollbackLinkStatusText[3] = {"DISCONNECTED", "INTERRUPTED", "RESUMED"};
