#pragma once
// A view for the frame tests: it answers the command queries it is told to,
// counts the notices it receives, keeps one number of its own in its desktop
// record, and can be made to fail while handling a notice.

#include <set>
#include <stdexcept>

#include "ui/frame/mdi_child.h"

namespace dorirav::testing {

class ProbeView : public TfrmKARUMDIChild {
public:
    explicit ProbeView(std::int32_t kind = view_kind::ClassInformation)
        : TfrmKARUMDIChild(kind, QStringLiteral("&Probe")) {
        setWindowTitle(QStringLiteral("Probe %1").arg(kind));
    }

    bool EditCopy(bool queryOnly) override { return Answer("EditCopy", queryOnly); }
    bool FilePrint(bool queryOnly) override { return Answer("FilePrint", queryOnly); }
    void CommitEdits() override { ++commits; }
    void ProjectChanged(int kind, const ChangeNotice*) override {
        notices.push_back(kind);
        if (failOnNotice) throw std::runtime_error("probe failure");
    }
    void SaveToDesktop(DesktopWriter& writer) override {
        TfrmKARUMDIChild::SaveToDesktop(writer);
        writer.WriteInt32(ownData);
    }
    bool LoadFromDesktop(DesktopReader& reader) override {
        TfrmKARUMDIChild::LoadFromDesktop(reader);
        ownData = reader.ReadInt32();
        return true;
    }

    std::set<std::string> available;
    std::vector<std::string> executed;
    std::vector<int> notices;
    int commits = 0;
    std::int32_t ownData = 0;
    bool failOnNotice = false;

private:
    bool Answer(const std::string& operation, bool queryOnly) {
        if (!available.contains(operation)) return false;
        if (!queryOnly) executed.push_back(operation);
        return true;
    }
};

}  // namespace dorirav::testing
