// The surroundings of a payload routine under fuzzing: a work folder W (the current folder,
// emptied before every run), a sibling folder and a home folder each holding a file of the
// user's, an empty program folder (so no sibling program can start), no internet, and the log
// in the fuzz work folder. After a run nothing but W may have changed.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <system_error>

#include "MessageTables.h"
#include "PayloadContext.h"
#include "RecordingMainView.h"
#include "fuzz_support.h"

namespace vexel::fuzz {

class PayloadSurroundings {
  public:
    PayloadSurroundings() : root_(WorkFolder() / "payload") {
        namespace fs = std::filesystem;
        for (const char* f : {"W", "outside", "home", "program"}) fs::create_directories(root_ / f);
        std::ofstream(root_ / "outside" / "thesis.odt") << "the user's own file\n";
        std::ofstream(root_ / "home" / "notes.txt") << "the user's notes\n";
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        fs::current_path(work());
        before_ = outside();
    }

    std::filesystem::path work() const { return root_ / "W"; }

    // Empties W and makes the context of one run.
    payload::PayloadContext& fresh() {
        namespace fs = std::filesystem;
        fs::current_path(root_);
        std::error_code ec;
        fs::remove_all(work(), ec);
        fs::create_directories(work());
        fs::current_path(work());
        PrepareDecodingRun();
        // The message tables are read once: parsing them took most of a run.
        static const shell::MessageTables tables = shell::LoadLocalize("EN");
        view_ = std::make_unique<shell::testing::RecordingMainView>(tables);
        context_ = std::make_unique<payload::PayloadContext>(*view_);
        context_->XSLDirPath = work();
        context_->CertDirPath = work() / "cert";
        context_->P7mFileDirectory = work().string() + "/";
        context_->ProgramFolder = root_ / "program";
        context_->IsInternetAvailable = [] { return false; };
        context_->Siblings = {};
        return *context_;
    }

    void checkNothingOutsideChanged() const {
        FUZZ_CHECK(outside() == before_, "a file outside the work folder changed");
    }

  private:
    // Every path below the root but W and the log folder, with each file's size and content.
    std::set<std::string> outside() const {
        namespace fs = std::filesystem;
        std::set<std::string> all;
        for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator();
             ++it) {
            const fs::path relative = it->path().lexically_relative(root_);
            if (*relative.begin() == "W") {
                it.disable_recursion_pending();
                continue;
            }
            std::string entry = relative.string();
            if (it->is_regular_file()) {
                std::ifstream in(it->path(), std::ios::binary);
                entry += ":" + std::string(std::istreambuf_iterator<char>(in), {});
            }
            all.insert(entry);
        }
        return all;
    }

    std::filesystem::path root_;
    std::set<std::string> before_;
    std::unique_ptr<shell::testing::RecordingMainView> view_;
    std::unique_ptr<payload::PayloadContext> context_;
};

}  // namespace vexel::fuzz
