// Dialog templates of the modules' resource tables, read into the dialog manager's form.
#include "platform/dialog.h"
#include "platform/resources.h"

namespace platform {

// Copies the named dialog template from a module's resource tables into `spec`. The spec is reset
// first, so no field of an earlier spec survives. A numbered template sets template_id; any other
// sets template_name. Answers false, leaving `spec` untouched, when the module has no such
// template.
bool load_dialog_spec(HINSTANCE instance, LPCSTR name, DialogSpec& spec) {
  const DialogTemplate* t = find_dialog_template(instance, name);
  if (!t) return false;
  spec = DialogSpec{};
  if (t->id.number) spec.template_id = t->id.number;
  else spec.template_name = t->id.name;
  spec.caption = t->caption;
  spec.class_name = t->class_name;
  spec.style = t->style;
  spec.ex_style = t->ex_style;
  spec.x = t->x;
  spec.y = t->y;
  spec.cx = t->cx;
  spec.cy = t->cy;
  spec.font_size = t->font_size;
  spec.font_name = t->font_name;
  spec.controls.reserve(t->controls.size());
  for (const DialogControl& c : t->controls)
    spec.controls.push_back(ControlSpec{c.class_name, c.text, c.id, c.style, c.ex_style, c.x, c.y, c.cx, c.cy});
  return true;
}

}  // namespace platform
