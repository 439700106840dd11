#pragma once
// Every project data item and its lists.

#include "model/item_list.h"
#include "model/items_class.h"
#include "model/items_object.h"
#include "model/items_run.h"
