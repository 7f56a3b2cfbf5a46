// SPDX-License-Identifier: MIT
#pragma once
// A disk for the power-cut test: a file system image on a loop device,
// mounted as a desktop mounts a disk, and copies of what the device holds at
// a moment, which is what a disk holds when the power goes then.
//
// The image is ext4 with 4096-byte blocks (mkfs.ext4 with its inode tables
// and journal written at once, so that nothing writes behind the test's
// back), mounted with no options: data=ordered, relatime, the journal
// committed every 5 seconds. A copy is read from the device with O_DIRECT,
// past every cache of the system; what the file system has not yet written
// to the device is not in it.
//
// Needs root, mkfs.ext4 and a free loop device; DiskUnavailable says which
// is missing. What these objects set up they undo when they go, in the order
// they were made, and on SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGABRT too
// (see undoOnSignals). A process killed outright leaves no mount and no
// device behind either: the mounts are private to the test (they end with
// its last process) and each device lets go of its image once unmounted and
// closed; the image files have no name once attached.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace kivoran::testing {

struct DiskUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Installs the signal handlers that unmount and detach whatever the objects
// below hold, remove their files and folders, and then end the process by
// the signal. Call once, first.
void undoOnSignals();

// Makes the mounts of this process and its children its own: none is seen
// outside, and all go with the last of them. Throws DiskUnavailable where
// the process may not.
void usePrivateMounts();

// A registration with the signal handlers, while its owner holds the thing.
class UndoStep {
 public:
  enum class Kind { Unmount, Detach, RemoveFile, RemoveFolder };
  UndoStep(Kind kind, const std::filesystem::path& path, int fd = -1);
  ~UndoStep();
  UndoStep(const UndoStep&) = delete;
  UndoStep& operator=(const UndoStep&) = delete;

 private:
  int slot_;
};

// A loop device on an open image, detached when this goes (and by the
// kernel once unmounted and closed, whatever happens to this process).
class LoopDevice {
 public:
  explicit LoopDevice(int imageFd);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  std::unique_ptr<UndoStep> undo_;
};

// An ext4 file system mounted with no options at a new folder, unmounted
// and the folder removed when this goes.
class Mount {
 public:
  Mount(const std::string& device, std::filesystem::path where);
  ~Mount();
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::unique_ptr<UndoStep> removeFolder_, unmount_;
};

// The disk: an image of `bytes` made in `folder`, on a loop device, mounted
// at folder/disk.
class LoopDisk {
 public:
  LoopDisk(const std::filesystem::path& folder, std::uint64_t bytes);
  ~LoopDisk();
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;

  const std::filesystem::path& root() const { return mount_->path(); }
  const std::string& device() const { return loop_->path(); }
  std::uint64_t bytes() const { return bytes_; }

  // Writes out everything the file system holds, as an unmount would: a
  // starting point that the copies all share.
  void settle() const;

 private:
  std::uint64_t bytes_;
  int image_ = -1;
  std::unique_ptr<LoopDevice> loop_;
  std::unique_ptr<Mount> mount_;
};

// What the disk's device holds at the moment this is made, copied into a
// file of no name in `folder`, on a loop device of its own and mounted at
// folder/copy, as the disk is found again after a power cut: the file
// system's journal replayed by the mount.
class PowerCutCopy {
 public:
  PowerCutCopy(const LoopDisk& disk, const std::filesystem::path& folder);
  ~PowerCutCopy();
  PowerCutCopy(const PowerCutCopy&) = delete;
  PowerCutCopy& operator=(const PowerCutCopy&) = delete;

  const std::filesystem::path& root() const { return mount_->path(); }

 private:
  int image_ = -1;
  std::unique_ptr<LoopDevice> loop_;
  std::unique_ptr<Mount> mount_;
};

}  // namespace kivoran::testing
