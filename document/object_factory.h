// Objects by class name: what a scene file needs to rebuild an object from
// the class name _GetClassName() gave when it was saved. Every parameter is
// then set through the property protocol, so a new class needs only its
// line in the factory's table.
#ifndef TORVANE_DOCUMENT_OBJECT_FACTORY_H
#define TORVANE_DOCUMENT_OBJECT_FACTORY_H

#include <memory>
#include <string_view>
#include <vector>

#include "scene/object3d.h"

// A new object of the named class with zero sizes and the smallest counts
// (as a creation tool starts it), or null for a name no class has.
std::unique_ptr<TObject3D> Document_CreateObject(std::u16string_view className);

// The class names the factory knows, in a fixed order.
std::vector<std::u16string> Document_ObjectClassNames();

#endif
