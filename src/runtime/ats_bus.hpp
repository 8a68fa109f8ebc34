#pragma once
// Keyed store of typed values shared between behaviours.
class AtsBus {};
