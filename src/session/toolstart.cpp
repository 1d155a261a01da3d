#include "session/toolstart.h"

#include <string>

namespace pravex {

namespace {

std::string Entry(const std::string& text) { return std::string(forms::Trimmed(text)); }

}  // namespace

forms::DesignForm DesignStart(const Scenario& from)
{
    forms::DesignForm form;
    form.Set(forms::kDesignSens, Entry(from.Text(FieldId::Sens)));
    form.Set(forms::kDesignSpec, Entry(from.Text(FieldId::Spec)));
    form.Set(forms::kDesignHerd, Entry(from.Text(FieldId::PopSize)));
    if (from.ReadReal(FieldId::Prev1) > 0) form.Set(forms::kDesignPrevalence, Entry(from.Text(FieldId::Prev1)));
    bool herd = true;
    try {
        const forms::Field& field = forms::FieldOf(forms::DesignFields(), forms::kDesignHerd);
        forms::ReadCount(field, form.Text(forms::kDesignHerd), forms::FixedBound(field));
    } catch (const forms::FieldError&) {
        herd = false;
    }
    form.Set(forms::kDesignModel, design::ModelName(herd ? design::Model::Exact : design::Model::Binomial));
    return form;
}

}  // namespace pravex
