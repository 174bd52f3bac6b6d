#include "diagnostics/NandParameterNames.h"

namespace flox::diagnostics {

const std::array<std::wstring_view, platform::wire::kNandParameterCount> kNandParameterNames {
    L"SSDTotalChannel", L"CEInChannel", L"DiePerCE", L"BlocksInDie", L"PagesInBlock", L"PlaneinDie",
    L"LogTotBlcks", L"SuperBlockSize", L"ShutdownBlockSize", L"MetaPages", L"ECC_T", L"PageSize",
    L"UserLogicalPageSize", L"SystemLogicalPageSize", L"PhysicalPageSize", L"UserCodeWordSize",
    L"SystemCodeWordSize", L"LogicalPagePerWrite", L"OP_Percent", L"ShutdownTableCopies", L"ShutdownTableNum",
    L"ShutdownTableEntries", L"FirstShutdownBlock", L"TotalShutdownBlocks", L"BootRcrdCps", L"DefectMapNum",
    L"DefectMapPgs", L"DefectMapCps", L"SmartSavePgs", L"SmartSaveCps", L"maxLbaLimit", L"VuNormalErrorLogSize",
    L"VuReadErrorLogSize", L"fwImageCopies", L"fwImageBlocksPerCopy", L"chipkill_en", L"progerrrecv_en",
    L"erase_err_inject", L"ecc_inject", L"ecc_threshold_inject", L"wrpbch_err_inject", L"rdpcrc_err_inject",
    L"rdpdpp_err_inject", L"totalL2Tables", L"lbaEntriesPerL2Table", L"maxDirtyL2Tables", L"l2FlushRate",
    L"totalL2Blocks", L"l2SuperBlockSize", L"cover_point_en", L"firstUserBlock", L"sftl_total_offsets",
    L"sftl_total_copies", L"sftl_l1index_first", L"tcg_supported", L"romLoadImageCopies", L"SigBlockCps",
    L"ShutDownCps", L"LbaWriteBlockInfo", L"L2FlushBlockIndexCount", L"RecentOpenBlkIndex", L"RRCount",
    L"ChipkillEntryCount", L"ChipkillProgSuccess", L"ChipkillProgFail", L"logBlkFirstUserSlcBlk",
    L"logBlkFirstUserTlcBlk", L"slcBufferLogPageNum", L"dumpFileCount", L"slcErasableBlocks", L"tlcErasableBlocks",
    L"lbaErasableBlocks", L"End",
};

}  // namespace flox::diagnostics
