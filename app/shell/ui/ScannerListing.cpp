#include "ScannerListing.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ScannerFactory.h"
#include "UiText.h"

namespace vexel::ui {

namespace {
std::atomic<int>& RunningListings() {
    static std::atomic<int> count{0};
    return count;
}
}  // namespace

// What the thread and the owner share: the owner, while it lives.
struct ScannerListing::Shared {
    std::mutex mutex;
    ScannerListing* owner = nullptr;
    bool started = false;
};

ScannerListing::ScannerListing(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

ScannerListing::~ScannerListing() {
    std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
}

void ScannerListing::Start() {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->started) return;
        shared_->started = true;
    }
    ++RunningListings();
    try {
        std::thread([shared = shared_] {
            std::vector<std::string> names;
            bool failed = false;
            try {
                names = OpenScanners()->Names();
            } catch (const std::exception&) {
                failed = true;
            }
            {
                std::lock_guard lock(shared->mutex);
                if (ScannerListing* owner = shared->owner) {
                    QStringList list;
                    for (const std::string& name : names) list << Q(name);
                    // Delivered in the owner's thread; dropped if the owner is gone by then.
                    QMetaObject::invokeMethod(
                        owner, [owner, list, failed] { emit owner->Listed(list, failed); },
                        Qt::QueuedConnection);
                }
            }
            --RunningListings();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the scanners stay unlisted, as on a machine without them.
        --RunningListings();
        QMetaObject::invokeMethod(
            this, [this] { emit Listed({}, true); }, Qt::QueuedConnection);
    }
}

bool ScannerListingRunning() { return RunningListings() > 0; }

}  // namespace vexel::ui
