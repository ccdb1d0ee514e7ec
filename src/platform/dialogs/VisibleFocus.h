#pragma once

// Focus a user can see and follow, for the whole application: the focus mark of FocusMarkStyle
// on every control, and radio groups entered at their chosen button (RadioGroupFocus). Called
// once the application object exists.
namespace VisibleFocus {
void Install();
}
