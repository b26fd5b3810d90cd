#pragma once

#include <memory>

class DataModule;
class LogWriter;
class ProcessValues;
struct SetupSettings;

// The process's single data module, created on the database dialog's first connection
// attempt and kept until the program ends. GUI thread only.
class DataModuleSlot {
public:
    DataModuleSlot(ProcessValues& values, const SetupSettings& setup, const LogWriter& log);
    ~DataModuleSlot();
    DataModuleSlot(const DataModuleSlot&) = delete;
    DataModuleSlot& operator=(const DataModuleSlot&) = delete;

    bool Created() const { return module_ != nullptr; }
    // Creates the data module and runs its creation steps; throws what they throw, and then
    // no module is kept.
    void Create();
    DataModule* Get() const { return module_.get(); }

private:
    ProcessValues& values_;
    const SetupSettings& setup_;
    const LogWriter& log_;
    std::unique_ptr<DataModule> module_;
};
