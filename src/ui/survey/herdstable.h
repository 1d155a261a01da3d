// A herd register as a table of its herds for the Survey window: each herd's
// id and size as read, and once the survey is answered the design it gets
// (sample, cut-point, herd sensitivity and specificity cut to four decimals,
// as the paragraph shows them) and its note. A model over the register and
// the plans, not an item per cell: a register may hold a million herds.
#pragma once

#include <QAbstractTableModel>

#include <memory>
#include <vector>

#include "survey/registerfile.h"
#include "survey/survey.h"

namespace pravex {

class HerdsTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The register's herds (none: an empty table), without their designs.
    void SetRegister(std::shared_ptr<const survey::HerdRegister> reg);
    // The designs, one for each herd in the register's order; empty drops them.
    void SetPlans(std::vector<survey::HerdPlan> plans);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const survey::HerdRegister> register_;
    std::vector<survey::HerdPlan> plans_;
};

}  // namespace pravex
