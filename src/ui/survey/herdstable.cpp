#include "ui/survey/herdstable.h"

#include <array>

#include "design/shownvalue.h"

namespace pravex {

namespace {

enum Column { kId, kSize, kSample, kCut, kSens, kSpec, kNote, kColumns };
constexpr std::array<const char*, kColumns> kHeaders = {"Herd id", "Herd size", "Sample size", "Cut-point",
                                                        "Herd sensitivity", "Herd specificity", "Note"};

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void HerdsTableModel::SetRegister(std::shared_ptr<const survey::HerdRegister> reg)
{
    beginResetModel();
    register_ = std::move(reg);
    plans_.clear();
    endResetModel();
}

void HerdsTableModel::SetPlans(std::vector<survey::HerdPlan> plans)
{
    if (register_ && !plans.empty() && plans.size() != register_->sizes.size()) plans.clear();
    plans_ = std::move(plans);
    if (rowCount() > 0) emit dataChanged(index(0, kSample), index(rowCount() - 1, kNote));
}

int HerdsTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !register_ ? 0 : static_cast<int>(register_->sizes.size());
}

int HerdsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant HerdsTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || !register_) return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (index.column() == kId) return Text(register_->ids[row]);
    if (index.column() == kSize) return QString::number(register_->sizes[row]);
    if (plans_.empty()) return {};
    const survey::HerdPlan& plan = plans_[row];
    switch (index.column()) {
    case kSample: return QString::number(plan.sampleSize);
    case kCut: return QString::number(plan.cutPoint);
    case kSens: return Text(design::CutProbability(plan.test.hsens));
    case kSpec: return Text(design::CutProbability(plan.test.hspec));
    case kNote: return QString::fromLatin1(survey::HerdNoteText(plan.note));
    default: return {};
    }
}

QVariant HerdsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return QString::number(section + 1);
    return section >= 0 && section < kColumns ? QString::fromLatin1(kHeaders[static_cast<std::size_t>(section)])
                                              : QVariant();
}

}  // namespace pravex
