#include "diagnostics/DeviceInfoRows.h"

#include <array>

namespace flox::diagnostics {
namespace {

using Kind = DeviceInfoRowKind;

constexpr DeviceInfoRow Number(std::wstring_view name) { return {name, Kind::Number, 4}; }

// Rows 0-51, shared by both lists.
constexpr std::array kCommonRows {
    DeviceInfoRow {L"FW_Revision[8]", Kind::Text, 8},
    Number(L"NANDID"),
    Number(L"Perforce_Number"),
    Number(L"VU_DEBUG_BUILD"),
    DeviceInfoRow {L"VU_OEM_CUSTOMER", Kind::CustomerCode, 4},
    Number(L"DebugMode"),
    Number(L"SSDTotalChannel"),
    Number(L"CEInChannel"),
    Number(L"DiePerCE"),
    Number(L"PLL1"),
    Number(L"PLL2"),
    Number(L"PLL3"),
    Number(L"ARM_Clock_Speed"),
    Number(L"SDR_Clock_Speed"),
    Number(L"DDR_Clock_Speed"),
    Number(L"DDR_Size"),
    Number(L"HCT"),
    Number(L"FCT"),
    Number(L"NAND_2T"),
    Number(L"NXT"),
    Number(L"SF_CPY"),
    Number(L"LD_STS"),
    Number(L"SSC_Enable"),
    Number(L"NAND_SSC_Enable"),
    Number(L"PHY_TISEMP0C2G"),
    Number(L"PHY_TISEMP0C3G"),
    Number(L"PHY_CISMMR1G"),
    Number(L"PHY_CISMMR2G"),
    Number(L"PHY_CISMMR3G"),
    Number(L"PHY_DETPHYRDY0"),
    Number(L"PHY_DETPHYRDYPAT0"),
    Number(L"PHY_NEGPHYRDY0"),
    Number(L"BIST"),
    Number(L"TEMP_Throttling;"),
    Number(L"HIPM"),
    Number(L"DIPM"),
    Number(L"Slumber_Timer"),
    Number(L"PRELOAD"),
    Number(L"ReadLookAhead"),
    Number(L"TCG"),
    Number(L"FDE"),
    Number(L"SLC_CHIPKILL"),
    Number(L"MLC_CHIPKILL"),
    Number(L"TLC_CHIPKILL"),
    Number(L"PRG_ERR_RECOVERY"),
    DeviceInfoRow {L"SECURITY_SET_PASSWD[32]", Kind::Password, 32},
    Number(L"Nand_IO_Strength"),
    Number(L"Current_OpenBlk"),
    Number(L"Total_User_SLC_Blk"),
    Number(L"SLC_Erasable_Block"),
    Number(L"Current_Read_Block"),
    Number(L"Preload_Enable"),
};

template <std::size_t N, std::size_t M>
constexpr std::array<DeviceInfoRow, N + M> Join(const std::array<DeviceInfoRow, N>& first,
                                                const std::array<DeviceInfoRow, M>& second) {
  std::array<DeviceInfoRow, N + M> rows {};
  for (std::size_t i = 0; i < N; ++i) rows[i] = first[i];
  for (std::size_t i = 0; i < M; ++i) rows[N + i] = second[i];
  return rows;
}

constexpr auto kBaseRows =
    Join(kCommonRows, std::array {Number(L"unUsedReserveBlkCnt"), Number(L"writeProtect"), Number(L"End")});

constexpr auto kQX301Rows = Join(kCommonRows, std::array {
                                                  Number(L"tlc_fail_both"),
                                                  Number(L"slc_fail_both"),
                                                  Number(L"PHY_CISSSCG"),
                                                  Number(L"PHY_RISSDSEN0C1G"),
                                                  Number(L"PHY_RISSDSEN0C2G"),
                                                  Number(L"PHY_RISSDSEN0C3G"),
                                                  Number(L"writeProtect"),
                                                  Number(L"ChipRev"),
                                                  DeviceInfoRow {L"model_name[8]", Kind::WideText, 32},
                                                  Number(L"secure_boot"),
                                                  Number(L"End"),
                                              });

static_assert(kBaseRows.size() == 55);
static_assert(kQX301Rows.size() == 63);

}  // namespace

std::span<const DeviceInfoRow> DeviceInfoRowsBase() { return kBaseRows; }
std::span<const DeviceInfoRow> DeviceInfoRowsQX301() { return kQX301Rows; }

}  // namespace flox::diagnostics
