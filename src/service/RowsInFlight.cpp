/*
 * Runs the store work of several rows at once, each on its own thread and lane. A thread only
 * calls Transfer and then sets done; the caller collects ended flights with TakeDone or TakeAll.
 * The mutex covers done and changes to slots_, but the query methods read slots_ without it, so
 * they, Launch and the Take calls belong on one thread.
 */
#include "service/RowsInFlight.h"

#include <QSet>
#include <algorithm>
#include <chrono>

#include "transfer/FileNames.h"

namespace {

// Folding the case makes names that differ only in case count as the same file.
QSet<QString> FilesOf(const QString& fileName) {
    QSet<QString> files;
    for (const QString& name : FileNames::Variants(fileName)) files.insert(name.toCaseFolded());
    return files;
}

}  // namespace

RowsInFlight::RowsInFlight(int lanes) : lanes_(qMax(1, lanes)) {}

RowsInFlight::~RowsInFlight() {
    // Destroying a joinable std::thread ends the program, and a running one still uses the mutex
    // and the condition variable.
    for (const std::unique_ptr<Slot>& slot : slots_)
        if (slot->thread.joinable()) slot->thread.join();
}

bool RowsInFlight::Full() const { return int(slots_.size()) >= lanes_; }

bool RowsInFlight::Empty() const { return slots_.empty(); }

// Gaps are filled first: with lanes 0 and 2 busy out of 3 this gives 1, and -1 when all are taken.
int RowsInFlight::FreeLane() const {
    for (int lane = 0; lane < lanes_; ++lane) {
        const bool used = std::any_of(slots_.begin(), slots_.end(),
                                      [lane](const std::unique_ptr<Slot>& slot) { return slot->flight->lane == lane; });
        if (!used) return lane;
    }
    return -1;
}

bool RowsInFlight::Holds(qint32 accountSetId, qint32 rowId) const {
    return std::any_of(slots_.begin(), slots_.end(), [&](const std::unique_ptr<Slot>& slot) {
        return slot->flight->row.accountSetId == accountSetId && slot->flight->row.rowId == rowId;
    });
}

bool RowsInFlight::SharesFile(const QString& fileName) const {
    const QSet<QString> files = FilesOf(fileName);
    return std::any_of(slots_.begin(), slots_.end(), [&](const std::unique_ptr<Slot>& slot) {
        return FilesOf(slot->flight->row.fileName).intersects(files);
    });
}

void RowsInFlight::Launch(std::unique_ptr<Flight> flight) {
    auto slot = std::make_unique<Slot>();
    slot->flight = std::move(flight);
    // The slot lives on the heap, so this pointer stays good when slots_ grows or shifts its
    // entries.
    Slot* const running = slot.get();
    {
        std::lock_guard lock(mutex_);
        slots_.push_back(std::move(slot));
    }
    running->thread = std::thread([this, running] {
        running->flight->dispatcher->Transfer();
        {
            std::lock_guard lock(mutex_);
            running->done = true;
        }
        doneChanged_.notify_all();
    });
}

void RowsInFlight::WaitForDone(int ms) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before sleeping, so a flight that ended earlier returns at once;
    // otherwise the wait ends after ms at the latest.
    doneChanged_.wait_for(lock, std::chrono::milliseconds(ms), [this] {
        return std::any_of(slots_.begin(), slots_.end(), [](const std::unique_ptr<Slot>& slot) { return slot->done; });
    });
}

std::vector<std::unique_ptr<RowsInFlight::Flight>> RowsInFlight::TakeDone() { return Take(false); }

std::vector<std::unique_ptr<RowsInFlight::Flight>> RowsInFlight::TakeAll() { return Take(true); }

std::vector<std::unique_ptr<RowsInFlight::Flight>> RowsInFlight::Take(bool all) {
    std::vector<std::unique_ptr<Slot>> taken;
    {
        std::lock_guard lock(mutex_);
        for (auto it = slots_.begin(); it != slots_.end();) {
            if (all || (*it)->done) {
                taken.push_back(std::move(*it));
                it = slots_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::vector<std::unique_ptr<Flight>> flights;
    for (const std::unique_ptr<Slot>& slot : taken) {
        // Joined outside the lock, because under TakeAll the thread may still need the mutex to
        // set done. The flight moves out only afterwards, as Transfer works on it until then.
        slot->thread.join();
        flights.push_back(std::move(slot->flight));
    }
    return flights;
}
