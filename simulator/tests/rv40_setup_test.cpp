// What a second-family object model reads and sets on the simulated amplifiers: the
// transducers and their identification, the read-back of both models, aux modules, the mode
// commands, the factory recall, overloads on chosen channels, refused values and the
// transducer templates.

#include "answer_grammar.h"
#include "rv40_chain_fixture.h"

#include <gtest/gtest.h>

namespace tq::sim {
namespace {

using testing::GrammarItem;
using testing::Headers;
using testing::ParseAnswer;

// Sets up simulated amplifiers through their options, sends them the lines a host would send, and
// checks the answers, the stored values and the queued errors against each other. Start applies a
// test's change to the options, builds the chain, runs discovery and leaves amplifier 1 addressed,
// so later lines mostly need no prefix. TakeErrors reads and empties an error queue and resets the
// status, which lets one chain serve several checks in a row. Channels are counted from 1 in
// commands and from 0 in the options, so channels[6] is channel 7.
const Rv40TransducerSpec kAccelerometer{"2301", "1.02", "C/M/S2", "5512"};
const Rv40TransducerSpec kMicrophone{"4711", "10.50", "V/PA", ""};

class Rv40SimSetup : public Rv40SimChain {
protected:
    // One awake amplifier, addressed; change adjusts its spec first.
    template <class Change>
    Rv40Chain& Start(Change change, std::size_t count = 1) {
        // The change has to come before the chain is built, since the constructor takes the
        // options and refuses those an amplifier cannot have.
        auto options = Awake(count);
        change(options);
        // Replaces the chain of an earlier call; a reference returned by that call must not be
        // used after this.
        chain_ = std::make_unique<Rv40Chain>(options);
        Discover(*chain_);
        // The answer is not wanted. The line selects amplifier 1, so that tests can send commands
        // without a prefix.
        Ask(*chain_, "ZELKA01 S_B?");
        return *chain_;
    }
    Rv40Chain& Start() {
        return Start([](Rv40ChainOptions&) {});
    }
    // The error numbers an amplifier queued, oldest first, and the queue emptied.
    std::vector<int> TakeErrors(std::size_t position) {
        // The numbers are copied before the queue is emptied, because the ERR? loop below removes
        // the entries.
        std::vector<int> numbers;
        for (const ZelkaError& error : chain_->Errors(position)) {
            numbers.push_back(error.number);
        }
        // Addresses the amplifier whose queue is wanted, as ERR? goes out without a prefix. It
        // stays addressed when the method returns, and the single 0 in front limits position to 1
        // to 9.
        Ask(*chain_, "ZELKA0" + std::to_string(position) + " S_B?");
        // Each ERR? takes one entry off. The end is recognised by the short-header answer, so the
        // chain must be on short headers here.
        while (Ask(*chain_, "ERR?") != ":ERR 0\n") {
        }
        // The error bit stays set after the queue is empty; without this reset the next status
        // check would still see it.
        Ask(*chain_, "RES S_B");
        return numbers;
    }
    // The read-back as an object model reads it.
    std::vector<GrammarItem> ReadBack() {
        std::string why;
        // Reads the amplifier addressed last. An answer that does not parse is reported but does
        // not stop the test, so callers check the size before they index.
        std::vector<GrammarItem> items =
            ParseAnswer(Ask(*chain_, "R_W?"), &why, Headers::SixteenChannels);
        EXPECT_FALSE(items.empty()) << why;
        return items;
    }
    std::unique_ptr<Rv40Chain> chain_;
};

// The last three fields are the expected answer texts, not the fitted data: no transducer, no
// supply or no serial number all read as N_A.
struct IdentificationCase {
    const char* name;
    Rv40TransducerSpec transducer;
    const char* supply; // LU_C at power-up
    const char* type;
    const char* sensitivity;
    const char* serial;
};

TEST_F(Rv40SimSetup, TransducersAnswerTheirIdentification) {
    const IdentificationCase cases[] = {
        {"WithSerial", kAccelerometer, "O", "2301", "1.02,C/M/S2", "5512"},
        {"WithoutSerial", kMicrophone, "O", "4711", "10.5,V/PA", "N_A"},
        {"NoneFitted", {}, "O", "N_A", "N_A", "N_A"},
        {"Unsupplied", kAccelerometer, "OF", "N_A", "N_A", "N_A"},
    };
    for (const IdentificationCase& row : cases) {
        SCOPED_TRACE(row.name);
        Rv40Chain& chain = Start([&](Rv40ChainOptions& o) {
            o.amplifiers[0].channels[6].transducer = row.transducer;
            o.amplifiers[0].channels[6].values["LU_C"] = row.supply;
        });
        EXPECT_EQ(Ask(chain, "I_C_7:T_I?"), std::string(":I_C_7:T_I ") + row.type + "\n");
        EXPECT_EQ(Ask(chain, "I_C_7:T_S?"), std::string(":I_C_7:T_S ") + row.sensitivity + "\n");
        EXPECT_EQ(Ask(chain, "I_C_7:T_S_N?"), std::string(":I_C_7:T_S_N ") + row.serial + "\n");
        // Where the line says N_A the model itself holds an empty type. The comparison goes
        // through std::string so that it compares text and not pointers.
        EXPECT_EQ(chain.Identified(1, 7).type, row.type == std::string("N_A") ? "" : row.type);
        EXPECT_TRUE(chain.Errors(1).empty());
    }
}

TEST_F(Rv40SimSetup, IdentificationReadsWhatIsFittedWhenItIsAskedTo) {
    Rv40Chain& chain =
        Start([](Rv40ChainOptions& o) { o.amplifiers[0].channels[0].transducer = kAccelerometer; });
    // Fitting changes what is plugged in, not what the amplifier has read. Channel 2 goes on
    // answering N_A, and channel 1 goes on answering 2301 after its transducer is taken off, until
    // an identification is requested.
    chain.FitTransducer(1, 2, kMicrophone);
    chain.FitTransducer(1, 1, {});
    EXPECT_EQ(Ask(chain, "I_C_2:T_I?"), ":I_C_2:T_I N_A\n") << "not read yet";
    // As the host sends it: the keyword with an empty value.
    Ask(chain, "I_C_2:T_I ");
    EXPECT_EQ(Ask(chain, "I_C_2:T_I?"), ":I_C_2:T_I 4711\n");
    EXPECT_EQ(Ask(chain, "I_C_1:T_I?"), ":I_C_1:T_I 2301\n") << "channel 1 was not asked";
    Ask(chain, "A_I_C:T_I ");
    EXPECT_EQ(Ask(chain, "I_C_1:T_I?"), ":I_C_1:T_I N_A\n");

    // Every channel in one answer, as the all-channel query asks.
    std::string why;
    const std::vector<GrammarItem> all =
        ParseAnswer(Ask(chain, "A_I_C:T_I?"), &why, Headers::SixteenChannels);
    ASSERT_EQ(all.size(), 16u) << why;
    // The items come in channel order, so index 1 is channel 2.
    EXPECT_EQ(all[1].channel, 2);
    EXPECT_EQ(all[1].values, std::vector<std::string>{"4711"});
    EXPECT_EQ(all[15].values, std::vector<std::string>{"N_A"});

    // Switching the supply off loses the transducer; on again it is read at the next request.
    Ask(chain, "I_C_2:LU_C OF");
    EXPECT_EQ(Ask(chain, "I_C_2:T_S?"), ":I_C_2:T_S N_A\n");
    Ask(chain, "I_C_2:LU_C O");
    Ask(chain, "I_C_2:T_I ");
    EXPECT_EQ(Ask(chain, "I_C_2:T_S?"), ":I_C_2:T_S 10.5,V/PA\n");
    EXPECT_TRUE(TakeErrors(1).empty());

    // The transducer's data are its own.
    for (const char* line : {"I_C_2:T_I 12", "I_C_2:T_S 2,V/PA", "I_C_2:T_S_N 7"}) {
        SCOPED_TRACE(line);
        Ask(chain, line);
        // One error 4 per line: a value after these keywords is refused, whereas T_I with an empty
        // value starts an identification.
        EXPECT_EQ(TakeErrors(1), std::vector<int>{4});
    }
    // Still the microphone's own figure, untouched by the refused 2, and with the zero that the
    // answer leaves out.
    EXPECT_EQ(chain.Identified(1, 2).sensitivity, "10.50");
}

TEST_F(Rv40SimSetup, ReadBackHoldsEverySettingOfBothModels) {
    struct Row {
        const char* identification;
        int gainChannel;
        const char* gain;
    };
    // Each model gets a gain other than the default G_1 that it can take; TQRv40B refuses G_100,
    // so its row uses G_10.
    for (const Row& row : {Row{"TQRv40A", 5, "G_100"}, Row{"TQRv40B", 2, "G_10"}}) {
        SCOPED_TRACE(row.identification);
        Rv40Chain& chain = Start([&](Rv40ChainOptions& o) {
            Rv40AmplifierSpec& amp = o.amplifiers[0];
            amp.identification = row.identification;
            amp.values["MUX"] = "3";
            amp.channels[0].aux = "AUX2";
            amp.channels[0].values["A_F"] = "A_Z_F";
            amp.channels[row.gainChannel - 1].values["G"] = row.gain;
            amp.channels[15].values["I_F"] = "O";
            amp.channels[0].transducer = kAccelerometer;
        });
        // "R_W" first, the two amplifier settings, then six settings per channel.
        const std::vector<GrammarItem> items = ReadBack();
        // That makes 99 items. The check is fatal because the loop below indexes up to the last of
        // them.
        ASSERT_EQ(items.size(), 1u + 2u + 16u * 6u);
        EXPECT_EQ(items[0].keyword, "R_W");
        // The leading keyword carries no value; both ways of showing that are accepted, an empty
        // list or one empty string.
        EXPECT_TRUE(items[0].values.empty() || items[0].values == std::vector<std::string>{""});
        EXPECT_EQ(items[1].keyword, "MUX");
        EXPECT_EQ(items[1].values, std::vector<std::string>{"3"});
        EXPECT_EQ(items[2].keyword, "T_O");
        const std::vector<std::string> perChannel{"A_F", "LU_C", "EN", "G", "I_F", "L_F_L"};
        for (int c = 1; c <= 16; ++c) {
            for (std::size_t k = 0; k < perChannel.size(); ++k) {
                // Three items precede the channels and each channel takes six: for G of channel 2,
                // c is 2 and k is 3, which gives 3 + 6 + 3 = 12.
                const GrammarItem& item = items[3 + (c - 1) * perChannel.size() + k];
                SCOPED_TRACE(std::to_string(c) + " " + perChannel[k]);
                EXPECT_EQ(item.channel, c);
                EXPECT_EQ(item.keyword, perChannel[k]);
                ASSERT_EQ(item.values.size(), 1u);
                EXPECT_EQ(item.values[0], chain.Value(1, c, perChannel[k]));
            }
        }
        // The loop only shows that the read-back agrees with the stored values. These literals
        // show that the stored values are the ones set up, or the defaults where nothing was set.
        EXPECT_EQ(chain.Value(1, 1, "A_F"), "A_Z_F");
        EXPECT_EQ(chain.Value(1, 2, "A_F"), "N_A_F_M");
        EXPECT_EQ(chain.Value(1, row.gainChannel, "G"), row.gain);
        EXPECT_EQ(chain.Value(1, 16, "I_F"), "O");
        EXPECT_EQ(chain.Value(1, 9, "EN"), "Y");
        EXPECT_EQ(chain.Value(1, 9, "L_F_L"), "F_1");
    }
}

TEST_F(Rv40SimSetup, CommandsObeyTheModelAndTheAuxModules) {
    struct Row {
        const char* identification;
        const char* aux; // of channel 3
        const char* line;
        int error; // 0: taken
        const char* keyword;
        const char* stored; // channel 3's value afterwards
    };
    // Error 5 marks a value that the model or module does not offer, error 4 a command the model
    // does not take, such as DI on TQRv40B. After a refusal the stored value is the one from
    // before. A_O without a module is taken, yet the channel goes on reading N_A_F_M.
    const Row rows[] = {
        {"TQRv40A", "N_A_F_M", "I_C_3:G G_100", 0, "G", "G_100"},
        {"TQRv40A", "N_A_F_M", "I_C_3:L_F_L F_0_1", 0, "L_F_L", "F_0_1"},
        {"TQRv40B", "N_A_F_M", "I_C_3:G G_10", 0, "G", "G_10"},
        {"TQRv40B", "N_A_F_M", "I_C_3:G G_100", 5, "G", "G_1"},
        {"TQRv40B", "N_A_F_M", "I_C_3:G G_316M", 5, "G", "G_1"},
        {"TQRv40B", "N_A_F_M", "I_C_3:L_F_L F_0_1", 4, "L_F_L", "F_1"},
        {"TQRv40B", "N_A_F_M", "I_C_3:DI ", 4, "EN", "Y"},
        // The mode commands carry no value.
        {"TQRv40A", "N_A_F_M", "I_C_3:DI ", 0, "EN", "N"},
        {"TQRv40A", "N_A_F_M", "A_I_C:DI ", 0, "EN", "N"},
        {"TQRv40A", "N_A_F_M", "I_C_3:EN N", 0, "EN", "N"},
        // Aux filters only as the module offers them.
        {"TQRv40A", "N_A_F_M", "I_C_3:A_F A_O", 0, "A_F", "N_A_F_M"},
        {"TQRv40A", "N_A_F_M", "I_C_3:A_F A_A_F", 5, "A_F", "N_A_F_M"},
        {"TQRv40A", "AUX0", "I_C_3:A_F AUX_A_FILTER", 0, "A_F", "A_A_F"},
        {"TQRv40A", "AUX2", "I_C_3:A_F A_X_F", 0, "A_F", "A_X_F"},
        {"TQRv40A", "AUX2", "I_C_3:A_F A_A_F", 5, "A_F", "A_O"},
        {"TQRv40A", "AUX7", "I_C_3:A_F A_S_2", 5, "A_F", "A_O"},
        {"TQRv40A", "AUX14", "I_C_3:A_F A_S_8", 0, "A_F", "A_S_8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.identification) + " " + row.aux + " " + row.line);
        Rv40Chain& chain = Start([&](Rv40ChainOptions& o) {
            o.amplifiers[0].identification = row.identification;
            o.amplifiers[0].channels[2].aux = row.aux;
        });
        Ask(chain, row.line);
        // An accepted line must leave the queue empty, a refused one exactly one entry, also when
        // it is sent to all channels.
        EXPECT_EQ(TakeErrors(1), row.error == 0 ? std::vector<int>{} : std::vector<int>{row.error});
        EXPECT_EQ(chain.Value(1, 3, row.keyword), row.stored);
    }
    // Enabling again after disabling.
    Rv40Chain& chain = Start();
    Ask(chain, "A_I_C:DI ");
    // EN with an empty value switches one channel back on; channel 5 stays off from the
    // all-channel DI.
    Ask(chain, "I_C_4:EN ");
    EXPECT_EQ(chain.Value(1, 4, "EN"), "Y");
    EXPECT_EQ(chain.Value(1, 5, "EN"), "N");
}

TEST_F(Rv40SimSetup, FactoryRecallRestoresTheSetupItWasBuiltWith) {
    Rv40Chain& chain = Start([](Rv40ChainOptions& o) {
        // Part of the setup the amplifier is built with, so the recall has to return channel 1 to
        // G_10 while channel 16 returns to the default G_1.
        o.amplifiers[0].channels[0].values["G"] = "G_10";
        o.amplifiers[0].channels[1].transducer = kMicrophone;
    });
    Ask(chain, "A_I_C:G G_100");
    Ask(chain, "MUX 7");
    Ask(chain, "T_O O");
    Ask(chain, "I_C_2:LU_C OF");
    Ask(chain, "A_I_C:M_S_E 1");
    Ask(chain, "R_S_U F");
    // The clock does not move in this test: the recalled values can be read at once, although the
    // busy bit stays on for 5000ms.
    EXPECT_EQ(chain.StatusByte(1, now), Rv40Chain::kBusyBit);
    EXPECT_EQ(chain.StatusByte(1, now + 5000ms), 0);
    EXPECT_EQ(chain.Value(1, 1, "G"), "G_10");
    EXPECT_EQ(chain.Value(1, 16, "G"), "G_1");
    EXPECT_EQ(chain.Value(1, 0, "MUX"), "0");
    EXPECT_EQ(chain.Value(1, 0, "T_O"), "OF");
    EXPECT_EQ(chain.Value(1, 2, "LU_C"), "O");
    EXPECT_EQ(chain.Value(1, 1, "M_S_E"), "1") << "the status enables are no setup";
    // The supply is back; the transducer is read at the next identification.
    EXPECT_EQ(Ask(chain, "I_C_2:T_I?"), ":I_C_2:T_I N_A\n");
    Ask(chain, "I_C_2:T_I ");
    EXPECT_EQ(Ask(chain, "I_C_2:T_I?"), ":I_C_2:T_I 4711\n");
    EXPECT_TRUE(TakeErrors(1).empty());
    Ask(chain, "R_S_U 6");
    // 6 is outside the setups that can be recalled and gives a range error.
    EXPECT_EQ(TakeErrors(1), std::vector<int>{5});
}

TEST_F(Rv40SimSetup, OverloadsOnChosenChannelsMakeTheMasks) {
    Rv40Chain& chain = Start(
        [](Rv40ChainOptions& o) {
            o.amplifiers[1].channels[3].voltageOverload = true;
            o.amplifiers[1].channels[4].signalOverload = true;
        },
        2);
    // The voltage mask comes first, the signal mask second, with bit 0 for channel 1: channel 4
    // gives 8 and channel 5 gives 16.
    EXPECT_EQ(Ask(chain, "ZELKA02 A_O?"), ":A_O 8, 16\n");
    struct Step {
        int channel;
        bool voltage;
        bool signal;
        const char* answer; // of amplifier 1 afterwards
    };
    // The steps build on each other, and each replaces the two bits of its own channel. After
    // channels 1 and 2 the masks are 3 and 2; channel 16 adds 32768 to the second, making 32770;
    // clearing channel 2 leaves 1 and 32768. Channels 0 and 17 do not exist and change nothing.
    for (const Step& step :
         {Step{1, true, false, ":A_O 1, 0\n"}, Step{2, true, true, ":A_O 3, 2\n"},
          Step{16, false, true, ":A_O 3, 32770\n"}, Step{2, false, false, ":A_O 1, 32768\n"},
          Step{0, true, true, ":A_O 1, 32768\n"}, Step{17, true, true, ":A_O 1, 32768\n"}}) {
        SCOPED_TRACE(step.channel);
        chain.SetChannelOverload(1, step.channel, step.voltage, step.signal);
        EXPECT_EQ(Ask(chain, "ZELKA01 A_O?"), step.answer);
    }
}

TEST_F(Rv40SimSetup, ARefusedCommandSetsTheErrorBitAndChangesNothing) {
    Rv40Chain& chain = Start([](Rv40ChainOptions& o) {
        // Refusals can be given with the options or switched on later through RefuseSettings; this
        // test uses both ways.
        o.amplifiers[0].refused = {"LU_C"};
        o.amplifiers[0].channels[0].values["LU_C"] = "OF"; // initial settings still go in
    });
    EXPECT_EQ(chain.Value(1, 1, "LU_C"), "OF");
    chain.RefuseSettings(1, "G");
    Ask(chain, "I_C_4:G G_10");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 4\n");
    EXPECT_EQ(Ask(chain, "ERR?"), ":ERR 5,\"Range error\"\n");
    EXPECT_EQ(chain.Value(1, 4, "G"), "G_1");
    // The queue is already empty after ERR?, so the count below starts from nothing.
    Ask(chain, "RES S_B");
    Ask(chain, "I_C_1:LU_C O");
    // Refused under its long name too, although G was given, and with one error for the whole
    // line, not sixteen.
    Ask(chain, "A_I_C:GAIN G_10");
    EXPECT_EQ(TakeErrors(1), (std::vector<int>{5, 5}));
    Ask(chain, "I_C_4:L_F_L F_0_1");
    EXPECT_EQ(Ask(chain, "S_B?"), ":S_B 0\n") << "other settings are taken";
    // Passing false lifts the refusal, and the same line that failed before is now taken.
    chain.RefuseSettings(1, "G", false);
    Ask(chain, "I_C_4:G G_10");
    EXPECT_EQ(chain.Value(1, 4, "G"), "G_10");
    EXPECT_TRUE(TakeErrors(1).empty());
}

TEST_F(Rv40SimSetup, TemplateLinesAreKeptUntilCleared) {
    Rv40Chain& chain = Start([](Rv40ChainOptions&) {}, 2);
    // Clears the list and also selects amplifier 1, which receives the template lines that follow
    // without a prefix.
    Ask(chain, "ZELKA01 TRA:C");
    Ask(chain, "TRA:TE \"1,2\"3.5E-3,-1,V/PA");
    Ask(chain, "TRA:TE \"25\"1,C/M/S2");
    // Has no quoted part in front, so it is not kept and queues error 6.
    Ask(chain, "TRA:TE 1,2");
    EXPECT_EQ(chain.Templates(1),
              (std::vector<std::string>{"\"1,2\"3.5E-3,-1,V/PA", "\"25\"1,C/M/S2"}));
    EXPECT_TRUE(chain.Templates(2).empty());
    EXPECT_EQ(TakeErrors(1), std::vector<int>{6});
    Ask(chain, "ZELKA01 TRA:C");
    EXPECT_TRUE(chain.Templates(1).empty());
    // They survive a power cycle, as the download expects.
    Ask(chain, "TRA:TE \"7\"1,V/V");
    Ask(chain, "ZELKA02 POW_O");
    // With the second amplifier off as well the whole chain falls asleep, so it takes the ten
    // at-signs to bring it back.
    Ask(chain, "ZELKA01 POW_O");
    Feed(chain, "@@@@@@@@@@");
    EXPECT_EQ(chain.Templates(1).size(), 1u);
}

TEST_F(Rv40SimSetup, TransducersTheAmplifiersCannotHaveAreRefused) {
    // One fault per row: a letter in the type, a type of ten digits, a sensitivity of zero, one
    // that is no number, an unknown unit, and a serial number with a hyphen.
    const Rv40TransducerSpec bad[] = {
        {"47a1", "1", "V/PA", ""}, {"1234567890", "1", "V/PA", ""}, {"4711", "0", "V/PA", ""},
        {"4711", "x", "V/PA", ""}, {"4711", "1", "V/FURLONG", ""},  {"4711", "1", "V/PA", "12-3"},
    };
    for (const Rv40TransducerSpec& transducer : bad) {
        SCOPED_TRACE(transducer.type + " " + transducer.sensitivity + " " + transducer.unit);
        auto options = Awake(1);
        options.amplifiers[0].channels[0].transducer = transducer;
        EXPECT_THROW(Rv40Chain{options}, std::invalid_argument);
        // The same data must be refused on both ways in, at construction and when fitted later, so
        // the second check needs a chain built from valid options.
        Rv40Chain chain(Awake(1));
        EXPECT_THROW(chain.FitTransducer(1, 3, transducer), std::invalid_argument);
    }
    Rv40Chain chain(Awake(1));
    // A sensitivity with an exponent and a serial number with a leading zero are both acceptable.
    EXPECT_NO_THROW(chain.FitTransducer(1, 3, {"4711", "2e-3", "V/UNIT", "0815"}));
    auto modelB = Awake(1);
    modelB.amplifiers[0].identification = "TQRv40B";
    // TQRv40B cannot have a channel disabled, so this initial value is refused just as its DI
    // command is.
    modelB.amplifiers[0].channels[0].values["EN"] = "N";
    EXPECT_THROW(Rv40Chain{modelB}, std::invalid_argument);
}

} // namespace
} // namespace tq::sim
