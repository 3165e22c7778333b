#pragma once
// The time-limit choices shared by the transmitter and alarm pages: a caption
// per choice, its minutes as the item data.
class QComboBox;

void FillTimeLimits(QComboBox* box);
// Minutes of the selected choice; false when none is selected.
bool SelectedTimeLimit(const QComboBox* box, int& minutes);
// Selects the first choice from the second on with these minutes; none
// matching leaves the selection as it is.
void SelectTimeLimit(QComboBox* box, int minutes);
