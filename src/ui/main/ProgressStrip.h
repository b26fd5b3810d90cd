#pragma once

#include <QWidget>

#include "transfer/UiSink.h"

class ActivityIndicator;
class QLabel;
class QProgressBar;

// The progress panel at the bottom of the main window: activity indicator, store caption,
// files gauge, part counter, part gauge and speed label. Hidden while no file list is being
// transferred; the last three (the detail) show only while data moves.
class ProgressStrip : public QWidget {
public:
    static constexpr int kHeight = 26;

    explicit ProgressStrip(QWidget* parent = nullptr);

    // ProgressOp operations; fileCount is the files gauge maximum for Begin.
    void Operation(ProgressOp operation, int fileCount);
    void SetStoreCaption(const QString& caption);
    void ShowPart(const PartProgressView& view);

    bool IsAnimating() const;
    bool DetailVisible() const;
    QLabel* StoreCaption() const { return LB_Store; }
    QProgressBar* FilesGauge() const { return PB_Files; }
    QProgressBar* PartGauge() const { return PB_Part; }
    QLabel* PartCounter() const { return LB_Part; }
    QLabel* SpeedLabel() const { return LB_Speed; }

private:
    void Begin(int fileCount);
    void SetDetailVisible(bool visible);

    ActivityIndicator* AI_Busy;
    QLabel* LB_Store;
    QProgressBar* PB_Files;
    QLabel* LB_Part;
    QProgressBar* PB_Part;
    QLabel* LB_Speed;
};
