#pragma once

#include "ipu_card/card.hpp"
#include "ipu_card/cost_table.hpp"

namespace ipu_sim {

// The card's own vocabulary, which the simulator implements.
using ipu_card::ByteRange;
using ipu_card::CardError;
using ipu_card::chip_sync_cycles;
using ipu_card::Codelet;
using ipu_card::codelet_cycles;
using ipu_card::cost_of;
using ipu_card::CostClass;
using ipu_card::ElementType;
using ipu_card::host_packet_payload_bytes;
using ipu_card::host_send_latency_cycles;
using ipu_card::HostBufferId;
using ipu_card::HostSend;
using ipu_card::Program;
using ipu_card::RunCycles;
using ipu_card::StepKind;
using ipu_card::StepMetadata;
using ipu_card::StepRecord;
using ipu_card::Superstep;
using ipu_card::TileCycles;
using ipu_card::TileElement;
using ipu_card::TileView;

}  // namespace ipu_sim
