#pragma once
// The single owner of the disk objects the drive list shows: twenty slots, filled by a
// scan of physical drives 0 to 19 with the drives this tool updates.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace flox {

class CDisk;
class CCMD_Param;
class CIOCTLWin32;
class RaidConfigAnswer;

class CDiskManager {
 public:
  static constexpr std::int32_t kMaxDisks = 20;

  // The process-wide manager, created empty on first use.
  static CDiskManager* GetInstance();
  // Destroys the manager and its disks (the main window does this when it goes away); a
  // later GetInstance creates a new, empty one.
  static void DestroyInstance();

  virtual ~CDiskManager();
  // Replaces every disk object by those of a new walk over drive numbers 0 to 19.
  // 0 when the walk completed; 3 when the NVMe branch could not allocate an identify copy.
  virtual std::int32_t ScanDisks();

  // Drives inside the RAID sets of the adapter on scsiPort, for a RAID drive whose direct
  // routes failed: the direct routes once more, then the adapter's CSMI miniport. Appends
  // the product drives it finds after the disks already kept. 0 when a direct route found
  // the drive, when the sets were searched to their end, or when the search ended at a
  // member that is not a product drive or at a full list; 2 the port cannot be opened;
  // 3 a buffer cannot be allocated; 6 (or what the RAID request returned) GET RAID INFO
  // failed, or GET RAID CONFIG of the last set did; 20 the adapter reports no RAID set.
  std::int32_t SearchingCSMIConnectionDisks(std::int32_t driveNumber, std::int32_t scsiPort, std::int32_t scsiBus);

  std::int32_t GetCount() const { return count_; }

  // Drives the scan identified but does not put into the slots (flox lists only the drives
  // the drive catalog says it updates) are dropped, unless a service tool asks the manager
  // to keep them aside: NVMe drives and other SATA drives are asked for separately, at most
  // twenty of each, in the order the scan meets them; they are replaced at every scan.
  void SetKeepNvmeDisks(bool keep) { keepNvmeDisks_ = keep; }
  void SetKeepUnlistedSataDisks(bool keep) { keepSataDisks_ = keep; }
  std::int32_t GetUnlistedCount() const { return static_cast<std::int32_t>(unlisted_.size()); }
  CDisk* GetUnlistedDisk(std::int32_t index) const;
  // The NVMe drives among those kept aside.
  std::int32_t GetNvmeCount() const;
  CDisk* GetNvmeDisk(std::int32_t index) const;
  // The disk in slot index, or null outside 0 .. count-1 or for an empty slot.
  CDisk* GetDisk(std::int32_t index) const;

 private:
  CDiskManager() = default;

  // The SATA routes for one drive: IDENTIFY DEVICE by ATA pass-through, then by SAT.
  void ScanSataDrive(CIOCTLWin32& io, CCMD_Param& request, std::int32_t busType);
  // The NVMe routes for one drive: identify through the in-box driver, then through RST;
  // the disk is classified and dropped (or kept aside). 3 when the identify copy cannot be
  // allocated, else 0.
  std::int32_t ScanNvmeDrive(CIOCTLWin32& io, CCMD_Param& request);
  // Identify through the in-box driver, else through RST; transport names the route that
  // answered. Null when neither did.
  static const std::uint8_t* IdentifyNvmeByEitherRoute(CIOCTLWin32& io, CCMD_Param& request, std::int32_t& transport);
  // Keeps a disk the slots do not take aside when that was asked for; destroys it otherwise.
  void SetAside(std::unique_ptr<CDisk> disk);
  // The RST attempt on a RAID member before its STP pass-through: kNvmeMemberAbsent when
  // the member does not answer it, kNvmeMemberRetained, kNvmeMemberEndsSearch when it is an
  // NVMe drive of another model, or 3 when the identify copy cannot be allocated.
  static constexpr std::int32_t kNvmeMemberAbsent = -1;
  static constexpr std::int32_t kNvmeMemberRetained = -2;
  static constexpr std::int32_t kNvmeMemberEndsSearch = -3;
  std::int32_t SearchNvmeMember(CIOCTLWin32& io, CCMD_Param& request, const RaidConfigAnswer& answer,
                                const std::wstring& volumeText);
  // The CSMI part of the RAID search: the member drives of every RAID set of the adapter.
  // kNoRaidSet when the adapter reports none.
  static constexpr std::int32_t kNoRaidSet = 20;
  std::int32_t SearchRaidSets(CIOCTLWin32& io, std::int32_t driveNumber, std::int32_t scsiPort, std::int32_t scsiBus);
  // Puts a product drive into the next free slot; any other drive is set aside, and a
  // product drive that finds all slots taken is destroyed. True when a slot took the disk.
  bool Retain(std::unique_ptr<CDisk> disk);

  std::array<std::unique_ptr<CDisk>, kMaxDisks> disks_ {};
  std::int32_t count_ = 0;
  bool keepNvmeDisks_ = false;
  bool keepSataDisks_ = false;
  std::vector<std::unique_ptr<CDisk>> unlisted_;
};

}  // namespace flox
