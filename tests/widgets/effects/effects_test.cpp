// The reverb and chorus editors: selections into the chip, rows and their editors, tests
// and the effects engine reset.
#include "tests/widgets/effects/effectsfixture.h"

namespace {

// The page is built by hand here instead of through Start(), because Start() clears the bus after
// ApplySelections and the start-up writes would be gone. Both selections are left at their
// defaults, so entry 0 of each built-in table is expected on the chip.
TEST_F(EffectsPage, StartsWithTheBuiltInTypesAndAppliesChorusThenReverb) {
    page = std::make_unique<QWidget>();
    fx = std::make_unique<effects::EffectsManager>(ctx, page.get());
    fx->LoadCustomVariations();
    fx->SelectVariations();
    fx->FillParameterRows();
    bus->Clear();
    fx->ApplySelections();
    ASSERT_EQ(fx->CstReverb->count(), 8);
    ASSERT_EQ(fx->cstChorus->count(), 8);
    EXPECT_EQ(fx->CstReverb->itemText(0), QString::fromUtf8("Room 1\u00AE"));
    EXPECT_EQ(fx->CstReverb->itemText(7), QString::fromUtf8("Panning Delay\u00AE"));
    EXPECT_EQ(fx->cstChorus->itemText(7), QString::fromUtf8("Delay+Feedback\u00AE"));
    EXPECT_EQ(LastWrites(*bus, awe::kReverbRegisters), Expect(awe::kReverbPresets[0]));
    EXPECT_EQ(LastWrites(*bus, awe::kChorusRegisters), Expect(awe::kChorusPresets[0]));
    // Chorus first: its first register write comes before the reverb's.
    const auto writes = bus->EmuWrites();
    // Stops the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front().pointer, awe::kChorusRegisters[0].pointer);
    ASSERT_EQ(fx->RList->count(), 28);
    EXPECT_EQ(Row(0), effects::ParameterRow("P0", awe::kReverbPresets[0].words[0]));
    EXPECT_EQ(fx->RList->ItemIndex(), 0);
}

// Row 5 is selected first so that the jump back to row 0 can be seen; from row 0 the check would
// pass without any reset. A built-in type also leaves Rename and Delete disabled.
TEST_F(EffectsPage, SelectingHall2WritesItsColumnAndShowsItsRows) {
    Start();
    fx->RList->SetItemIndex(5);
    Pick(fx->CstReverb, 4);
    EXPECT_EQ(ctx.ReverbVariation, 4);
    EXPECT_EQ(LastWrites(*bus, awe::kReverbRegisters), Expect(awe::kReverbPresets[4]));
    // A row is the name, a tab and the value as four hex digits.
    EXPECT_EQ(Row(12), "P12\t44C3");
    EXPECT_FALSE(fx->RRename->isEnabled());
    EXPECT_FALSE(fx->RDelete->isEnabled());
    EXPECT_EQ(fx->CurrentRow(), 0);
    EXPECT_EQ(fx->RList->ItemIndex(), 0);
    EXPECT_EQ(fx->SpinRVal->Value(), awe::kReverbPresets[4].words[0]);
    EXPECT_EQ(fx->SlideRVal->Value(), awe::kReverbPresets[4].words[0]);
    EXPECT_EQ(fx->Parameter->title(), "Parameter: P0");
}

TEST_F(EffectsPage, SelectingShortDelayShowsItsLfoWordsAndWritesAllSeven) {
    Start();
    Pick(fx->cstChorus, 6);
    EXPECT_EQ(ctx.ChorusVariation, 6);
    // ChParm4 and ChParm5 show the first two dwords of the block as eight hex digits; ChParm1 to
    // ChParm3 hold its 16-bit words.
    EXPECT_EQ(fx->ChParm4->text(), "0006E000");
    EXPECT_EQ(fx->ChParm5->text(), "00000083");
    EXPECT_EQ(fx->ChParm1->Value(), awe::kChorusPresets[6].words[0]);
    EXPECT_EQ(LastWrites(*bus, awe::kChorusRegisters), Expect(awe::kChorusPresets[6]));
    EXPECT_FALSE(fx->CRename->isEnabled());
}

TEST_F(EffectsPage, CustomChorusTakesTypeZerosLastTwoRegistersWhateverWasThere) {
    AddChorus({"Wide", {0x0011, 0x0022, 0x0033}, {0xAABBCCDD, 0x00000044}});
    Start();
    ctx.Effects.CustomChorus.dwords[2] = 0x1234;
    ctx.Effects.CustomChorus.dwords[3] = 0x5678;
    Pick(fx->cstChorus, 8);
    awe::ChorusParameterBlock expected{{0x0011, 0x0022, 0x0033}, {0xAABBCCDD, 0x44, 0x8000, 0}};
    EXPECT_EQ(LastWrites(*bus, awe::kChorusRegisters), Expect(expected));
    EXPECT_EQ(fx->ChParm4->text(), "AABBCCDD");
    EXPECT_TRUE(fx->CRename->isEnabled());
    EXPECT_TRUE(fx->CDelete->isEnabled());
}

TEST_F(EffectsPage, CustomReverbSelectionLoadsItsRecordIntoTheBlockAndRows) {
    AddReverb("Mine", 0x0100);
    Start();
    Pick(fx->CstReverb, 8);
    EXPECT_EQ(ctx.Effects.CustomReverb, Block(0x0100));
    EXPECT_EQ(LastWrites(*bus, awe::kReverbRegisters), Expect(Block(0x0100)));
    EXPECT_EQ(Row(1), "P1\t0211");
    EXPECT_TRUE(fx->RRename->isEnabled());
    EXPECT_TRUE(fx->RDelete->isEnabled());
}

TEST_F(EffectsPage, TypingIntoTheValueFieldReachesSliderAndRow) {
    Start();
    ClickRow(3);
    EXPECT_EQ(fx->Parameter->title(), "Parameter: P3");
    Type(fx->SpinRVal, "1A2B");
    EXPECT_EQ(fx->SlideRVal->Value(), 0x1A2B);
    EXPECT_EQ(Row(3), "P3\t1A2B");
    EXPECT_EQ(fx->RList->ItemIndex(), 3);
    EXPECT_TRUE(bus->EmuWrites().empty()); // editing does not reach the chip
}

// Moving between two rows of equal value leaves the number in the editor unchanged, so the current
// row cannot depend on a value change. If it did, BEEF would land in row 0, which the last check
// rules out.
TEST_F(EffectsPage, RowWithTheSameValueAsTheEditorStillTakesTheNextChange) {
    Start();
    // Rows 0 and 1 of Room 1 differ; make them equal, then edit row 1.
    ClickRow(0);
    const int value = fx->SpinRVal->Value();
    ClickRow(1);
    // The field reads hex, so the value of row 0 is typed in base 16.
    Type(fx->SpinRVal, QString::number(value, 16));
    ClickRow(0);
    ClickRow(1);
    EXPECT_EQ(fx->CurrentRow(), 1);
    Type(fx->SpinRVal, "BEEF");
    EXPECT_EQ(Row(1), "P1\tBEEF");
    EXPECT_EQ(effects::RowValue(Row(0)), value);
}

TEST_F(EffectsPage, DraggingTheSliderMovesTheFieldAtOnceAndTheRowOnRelease) {
    Start();
    ClickRow(2);
    const QString before = Row(2);
    const int start = fx->SlideRVal->Value();
    // Drags towards the middle of the range: a thumb in the upper half goes left, otherwise right.
    // Near an end, a drag outwards could be stopped by the limit and change nothing.
    const QPoint step(start > 0x8000 ? -10 : 10, 0);
    QWidget* thumb = fx->SlideRVal->Thumb();
    const QPoint at = thumb->rect().center();
    QTest::mousePress(thumb, Qt::LeftButton, {}, at);
    QTest::mouseMove(thumb, at + step);
    const int dragged = fx->SlideRVal->Value();
    // Without a real change of value, the checks on the field and the row below would prove
    // nothing.
    ASSERT_NE(dragged, start);
    EXPECT_EQ(fx->SpinRVal->Value(), dragged);
    EXPECT_EQ(Row(2), before);
    QTest::mouseRelease(thumb, Qt::LeftButton, {}, at + step);
    EXPECT_EQ(effects::RowValue(Row(2)), dragged);
    EXPECT_EQ(fx->RList->ItemIndex(), 2);
}

// Only word 5 differs from built-in type 2, so the test must send all the rows, edited or not. The
// selection stays at 2 and no REVERB.DAT appears: testing does not save.
TEST_F(EffectsPage, TestReverbAppliesTheEditedRowsAndTurnsCaptureOn) {
    Start(2, 0);
    ClickRow(5);
    Type(fx->SpinRVal, "0ABC");
    bus->Clear();
    Click(fx->RTest);
    awe::ReverbParameterBlock expected = awe::kReverbPresets[2];
    expected.words[5] = 0x0ABC;
    EXPECT_EQ(LastWrites(*bus, awe::kReverbRegisters), Expect(expected));
    EXPECT_EQ(fx->CstReverb->currentIndex(), 2);
    EXPECT_TRUE(ctx.CaptureKeys);
    EXPECT_TRUE(capture_box);
    EXPECT_FALSE(fs::exists(ReverbFile()));
}

TEST_F(EffectsPage, TestChorusWritesTheFieldsAndKeepsTheLastTwoWords) {
    Start(0, 3);
    const auto before = ctx.Effects.CustomChorus;
    Type(fx->ChParm1, "1234");
    Type(fx->ChParm4, "89ABCDEF");
    bus->Clear();
    Click(fx->BTestChorus);
    awe::ChorusParameterBlock expected = before;
    expected.words[0] = 0x1234;
    expected.dwords[0] = 0x89ABCDEF;
    EXPECT_EQ(LastWrites(*bus, awe::kChorusRegisters), Expect(expected));
    EXPECT_TRUE(ctx.CaptureKeys);
    EXPECT_TRUE(capture_box);
}

// The test has put 0001 into the first register. With a built-in selection, reset goes back to the
// table entry and not to the edited rows, and it writes the chorus again as well.
TEST_F(EffectsPage, ResetAfterATestBringsBackTheBuiltInTable) {
    Start(4, 0);
    ClickRow(0);
    Type(fx->SpinRVal, "0001");
    Click(fx->RTest);
    bus->Clear();
    Click(fx->EfxReset);
    EXPECT_EQ(LastWrites(*bus, awe::kReverbRegisters), Expect(awe::kReverbPresets[4]));
    EXPECT_EQ(LastWrites(*bus, awe::kChorusRegisters), Expect(awe::kChorusPresets[0]));
}

// Unlike a built-in type, a custom selection is reset from the block in memory, which the test has
// just changed. Word 0 is therefore 7777 and not the 0100 stored in the file, while the other
// words still match the record.
TEST_F(EffectsPage, ResetWithACustomSelectionAppliesTheTestedBlock) {
    AddReverb("Mine", 0x0100);
    Start(8, 0);
    ClickRow(0);
    Type(fx->SpinRVal, "7777");
    Click(fx->RTest);
    bus->Clear();
    Click(fx->EfxReset);
    awe::ReverbParameterBlock expected = Block(0x0100);
    expected.words[0] = 0x7777;
    EXPECT_EQ(LastWrites(*bus, awe::kReverbRegisters), Expect(expected));
}

// Rows past the end of the name list get a name counted from one, so row 27 is "Parameter 28".
// Their values still come from the preset, so a short name list loses no parameter.
TEST_F(EffectsPage, FewerParameterNamesStillGiveTwentyEightRows) {
    ctx.ReverbParameterNames.resize(3);
    Start();
    ASSERT_EQ(fx->RList->count(), 28);
    EXPECT_EQ(effects::RowName(Row(2)), "P2");
    EXPECT_EQ(effects::RowName(Row(27)), "Parameter 28");
    EXPECT_EQ(effects::RowValue(Row(27)), awe::kReverbPresets[0].words[27]);
}

// With no custom files there are eight entries, 0 to 7, so 12 is past the end and -3 is below the
// start. The stored numbers are corrected to 0 too, not just the lists.
TEST_F(EffectsPage, StoredSelectionNamingNoEntryFallsBackToTheFirst) {
    Start(12, -3);
    EXPECT_EQ(fx->CstReverb->currentIndex(), 0);
    EXPECT_EQ(fx->cstChorus->currentIndex(), 0);
    EXPECT_EQ(ctx.ReverbVariation, 0);
    EXPECT_EQ(ctx.ChorusVariation, 0);
}

} // namespace
