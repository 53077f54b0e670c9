#pragma once
// A listing of made-up folders whose entries come in a fixed order, for what
// a real tree cannot show: an order, a size over 4 GB, a zero creation time,
// an error part way through a folder.
#include "platform/listing.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FakeEntry {
    std::string name;
    plat::EntryStatus status;
};

inline FakeEntry fakeFile(std::string name, uint64_t size = 0) {
    FakeEntry e{std::move(name), {}};
    e.status.attributes = plat::kAttrArchive;
    e.status.sizeHigh = static_cast<uint32_t>(size >> 32);
    e.status.sizeLow = static_cast<uint32_t>(size);
    return e;
}

inline FakeEntry fakeFolder(std::string name) {
    static uint64_t inode = 1000;
    FakeEntry e{std::move(name), {}};
    e.status.attributes = plat::kAttrDirectory;
    e.status.device = 1;
    e.status.inode = ++inode;
    return e;
}

struct FakeTree {
    // Folder path -> its entries in listing order ("." and ".." as given).
    std::map<std::string, std::vector<FakeEntry>> folders;
    // Folder path -> (entries given before the error, error code).
    std::map<std::string, std::pair<std::size_t, uint32_t>> failures;

    // Adds a folder with "." and ".." first, as most file systems list them.
    void add(const std::string &path, std::vector<FakeEntry> entries) {
        std::vector<FakeEntry> all{fakeFolder("."), fakeFolder("..")};
        all.insert(all.end(), entries.begin(), entries.end());
        folders[path] = std::move(all);
    }
};

class FakeLister : public plat::Lister {
  public:
    explicit FakeLister(const FakeTree &tree) : tree_(tree) {}

    bool findFirst(std::string_view path, plat::FindData &data) override {
        findClose();
        const std::size_t sep = path.rfind('/');
        folder_ = sep == 0 ? "/" : std::string(path.substr(0, sep));
        pattern_ = path.substr(sep + 1);
        const auto it = tree_.folders.find(folder_);
        if (it == tree_.folders.end()) {
            error_ = plat::kErrorPathNotFound;
            return false;
        }
        entries_ = &it->second;
        next_ = 0;
        if (findNext(data)) return true;
        if (error_ == plat::kErrorNoMoreFiles) error_ = plat::kErrorFileNotFound;
        return false;
    }

    bool findNext(plat::FindData &data) override {
        if (!entries_) {
            error_ = plat::kErrorInvalidHandle;
            return false;
        }
        const auto fail = tree_.failures.find(folder_);
        while (next_ < entries_->size()) {
            if (fail != tree_.failures.end() && next_ == fail->second.first) {
                error_ = fail->second.second;
                return false;
            }
            const FakeEntry &e = (*entries_)[next_++];
            if (!plat::matchesPattern(e.name, pattern_)) continue;
            data.setEntry(e.name, e.status);
            return true;
        }
        error_ = plat::kErrorNoMoreFiles;
        return false;
    }

    void findClose() override { entries_ = nullptr; }
    uint32_t lastError() const override { return error_; }
    plat::EntryStatus statusOf(const plat::FindData &) const override { return {}; }

  private:
    const FakeTree &tree_;
    const std::vector<FakeEntry> *entries_ = nullptr;
    std::size_t next_ = 0;
    std::string folder_, pattern_;
    uint32_t error_ = 0;
};

inline auto fakeListing(const FakeTree &tree) {
    return [&tree] { return std::unique_ptr<plat::Lister>(new FakeLister(tree)); };
}
