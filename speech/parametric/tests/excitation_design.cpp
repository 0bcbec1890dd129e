// The excitation tables as their design builds them, under names of their own, beside the
// tables the engine links (written from the same design when it was built).
#define NVEN_DESIGN(name) design_##name
#define lp_cof_16K NVEN_DESIGN(lp_cof_16K)
#define lp_cof_22K NVEN_DESIGN(lp_cof_22K)
#define hp_cof_16K NVEN_DESIGN(hp_cof_16K)
#define hp_cof_22K NVEN_DESIGN(hp_cof_22K)
#define pulse_sum_16K NVEN_DESIGN(pulse_sum_16K)
#define pulse_sum_22K NVEN_DESIGN(pulse_sum_22K)
#define lp_10_16K NVEN_DESIGN(lp_10_16K)
#define lp_22_16K NVEN_DESIGN(lp_22_16K)
#define lp_10_22K NVEN_DESIGN(lp_10_22K)
#define lp_22_22K NVEN_DESIGN(lp_22_22K)
#define pulse_shape_16K NVEN_DESIGN(pulse_shape_16K)
#define pulse_shape_22K NVEN_DESIGN(pulse_shape_22K)
#define band_weight_16K NVEN_DESIGN(band_weight_16K)
#define band_weight_22K NVEN_DESIGN(band_weight_22K)
#define disp_cof NVEN_DESIGN(disp_cof)
#include "excitation_tables.cpp"
