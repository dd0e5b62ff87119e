// The scanner list, made on a thread of its own: asking every scanner backend for its devices
// can take seconds (buses, network discovery and its time-outs), and the window must not wait
// for it. The names arrive through Listed in the thread of the owner. An owner that goes away
// first leaves the thread to end by itself; nothing is delivered then.
#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

namespace vexel::ui {

class ScannerListing : public QObject {
    Q_OBJECT

  public:
    explicit ScannerListing(QObject* parent = nullptr);
    ~ScannerListing() override;
    ScannerListing(const ScannerListing&) = delete;
    ScannerListing& operator=(const ScannerListing&) = delete;

    // Starts the listing through OpenScanners(); once per object.
    void Start();

  signals:
    // failed: the scanner system could not be asked at all (names then empty).
    void Listed(const QStringList& names, bool failed);

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Whether a listing of this process is still running. The program's end does not wait for one
// (a backend may be waiting on the network); it then ends without the process's static
// clean-up, which the listing thread may still be using.
bool ScannerListingRunning();

}  // namespace vexel::ui
