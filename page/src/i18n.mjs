// The screen's words in Arabic and in a second language that a mosque
// chooses beside it: the prayers' names, the screen's labels, the dates'
// weekdays and months, and the settings panel's texts, looked up by their
// Arabic wording so that the panel's document stays as it is written.
// A language is offered once its tables are complete (LANGUAGES2); the
// others wait here with what is known of them, their letters among it (the
// carried fonts must have them: tests/page/glyphs.test.mjs).

// The display's own words, by key: Arabic, the first language everywhere.
export const WORDS_AR = {
  fajr: 'الفجر', sunrise: 'الشروق', dhuhr: 'الظهر', asr: 'العصر', maghrib: 'المغرب', isha: 'العشاء', jumuah: 'الجمعة',
  next: '{p} بعد', adhan: 'الأذان', iqama: 'الإقامة', iqamaFor: 'الإقامة لصلاة {p} بعد',
  imsak: 'الإمساك', iftar: 'الإفطار', tomorrow: 'مواقيت الغد: ',
  prayerNote: 'الصلاة قائمة — نرجو إغلاق الهواتف', jumuahTitle: 'خطبة الجمعة وصلاتها',
  jumuahNote: 'أنصتوا يرحمكم الله — نرجو إغلاق الهواتف', adhkarTitle: 'أذكار بعد الصلاة',
  am: 'ص', pm: 'م', pcClock: 'ساعة الجهاز',
  jumuah1: 'الجمعة الأولى', jumuah2: 'الجمعة الثانية', jumuah3: 'الجمعة الثالثة',
};

const EN = {
  name: 'English', dir: 'ltr', script: 'latn',
  words: {
    fajr: 'Fajr', sunrise: 'Sunrise', dhuhr: 'Dhuhr', asr: 'Asr', maghrib: 'Maghrib', isha: 'Isha', jumuah: 'Jumu\u2019ah',
    next: '{p} in', adhan: 'Adhan', iqama: 'Iqama', iqamaFor: 'Iqama for {p} in',
    imsak: 'Imsak', iftar: 'Iftar', tomorrow: 'Tomorrow: ',
    prayerNote: 'Prayer in progress — please switch off your phone', jumuahTitle: 'Jumu\u2019ah khutbah and prayer',
    jumuahNote: 'Please listen in silence — switch off your phone', adhkarTitle: 'Remembrance after the prayer',
    am: 'AM', pm: 'PM', pcClock: 'PC clock',
    jumuah1: 'First Jumu\u2019ah', jumuah2: 'Second Jumu\u2019ah', jumuah3: 'Third Jumu\u2019ah',
  },
  // Short forms: the Gregorian date must fit one line at the screen's size.
  weekdays: ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'],
  months: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'],
  hijriMonths: ['Muharram', 'Safar', 'Rabi\u2019 I', 'Rabi\u2019 II', 'Jumada I', 'Jumada II', 'Rajab', 'Sha\u2019ban', 'Ramadan', 'Shawwal', 'Dhul-Qa\u2019dah', 'Dhul-Hijjah'],
  hijriEra: 'AH',
  sample: 'The Jumu\u2019ah khutbah begins at 13:15. Please park on Queen Street, not in front of the neighbours\u2019 gates — thank you!',
};

// Languages whose tables are not complete yet: the prayers' names and a
// sample of their letters, kept so that the fonts carry them already.
const WAITING = {
  fr: {
    name: 'Français', dir: 'ltr', script: 'latn',
    words: { fajr: 'Fajr', sunrise: 'Chourouq', dhuhr: 'Dhohr', asr: 'Asr', maghrib: 'Maghreb', isha: 'Icha', jumuah: 'Joumou\u2019a' },
    sample: 'La prière du vendredi commence à 13 h 15 ; « Œuvrons ensemble » — élèves, frères et sœurs, soyez à l\u2019heure. Ça commence : ÀÉÈÊËÎÏÔÙÛÜŸ.',
  },
  ur: {
    name: 'اردو', dir: 'rtl', script: 'arab',
    words: { fajr: 'فجر', sunrise: 'طلوعِ آفتاب', dhuhr: 'ظہر', asr: 'عصر', maghrib: 'مغرب', isha: 'عشاء', jumuah: 'جمعہ' },
    sample: 'جمعہ کی نماز ایک بجے ہوگی۔ براہ کرم اپنے موبائل فون بند کر دیں، گاڑی سڑک پر نہ کھڑی کریں اور بچوں کا خیال رکھیں۔ ٹ ڈ ڑ ں ھ ۂ ۓ ۃ ی ے ۔',
  },
  tr: {
    name: 'Türkçe', dir: 'ltr', script: 'latn',
    words: { fajr: 'İmsak', sunrise: 'Güneş', dhuhr: 'Öğle', asr: 'İkindi', maghrib: 'Akşam', isha: 'Yatsı', jumuah: 'Cuma' },
    // Turkish and Bosnian letters alike.
    sample: 'Cuma namazı saat 13.15’te kılınacaktır; lütfen cep telefonlarınızı kapatınız. Işık, ağaç, şoför, çiçek, ĞÜŞİÖÇ. Džamija, šljive, žena, ćevapi, đak, Čačak, Ž Š Ć Đ Č.',
  },
  ms: {
    name: 'Bahasa Melayu', dir: 'ltr', script: 'latn',
    words: { fajr: 'Subuh', sunrise: 'Syuruk', dhuhr: 'Zohor', asr: 'Asar', maghrib: 'Maghrib', isha: 'Isyak', jumuah: 'Jumaat' },
    sample: 'Solat Jumaat bermula pada pukul 1.15 petang. Sila matikan telefon bimbit anda. Khutbah akan disampaikan dalam bahasa Melayu dan Inggeris.',
  },
};

export const LANGUAGES = { en: EN, ...WAITING };
// The second languages a mosque can choose ('' for Arabic alone).
export const LANGUAGES2 = ['', 'en'];

// The display's word `key` in `lang` ('ar' or a second language), `{p}`
// filled with `p`; Arabic where the language lacks it.
export function word(lang, key, p = '') {
  const own = lang !== 'ar' && LANGUAGES[lang] && LANGUAGES[lang].words[key];
  return (own || WORDS_AR[key] || '').replace('{p}', p);
}

// How long each language stays on the screen, in seconds: Arabic first,
// then the second language, in turn on the wall clock's seconds.
export const TURN_SECONDS = 10;

// The language on the screen at `second` of the minute.
export function languageAt(lang2, second) {
  if (!lang2) return 'ar';
  return Math.floor(second / TURN_SECONDS) % 2 === 0 ? 'ar' : lang2;
}

// The settings panel in English, by its Arabic wording. Texts made of a
// pattern (numbers in them) are in PANEL_PATTERNS.
const PANEL_EN = {
  'الإعدادات': 'Settings', 'الموقع': 'Location', 'المدينة': 'City', 'الاسم': 'Name', 'خط العرض': 'Latitude', 'خط الطول': 'Longitude',
  'المنطقة الزمنية': 'Time zone', 'الحساب': 'Calculation', 'الطريقة': 'Method', 'زاوية الفجر': 'Fajr angle', 'زاوية العشاء': 'Isha angle',
  'أو العشاء بعد المغرب بدقائق (0: بالزاوية)': 'or Isha minutes after Maghrib (0: by the angle)', 'العصر': 'Asr',
  'خطوط العرض العليا': 'High latitudes', 'الفجر ±': 'Fajr ±', 'الشروق ±': 'Sunrise ±', 'الظهر ±': 'Dhuhr ±', 'العصر ±': 'Asr ±',
  'المغرب ±': 'Maghrib ±', 'العشاء ±': 'Isha ±', 'الإقامة والصوت': 'Iqama and sound', 'الإقامة': 'Iqama', 'دقائق': 'Minutes', 'وقت': 'Time',
  'صوت الأذان': 'Adhan sound', 'صوت الإقامة': 'Iqama sound', 'الفجر': 'Fajr', 'الظهر': 'Dhuhr', 'المغرب': 'Maghrib', 'العشاء': 'Isha',
  'الجمعة': 'Jumu\u2019ah', 'الشروق': 'Sunrise', 'الأذان': 'Adhan', 'صوت عند الإقامة (لكل الصلوات)': 'A tone at the iqama (all prayers)',
  'مدة الصلاة (دقائق)': 'Length of the prayer (minutes)', 'مدة الأذكار (دقائق)': 'Length of the remembrance (minutes)', 'العرض': 'Display',
  'تعديل التاريخ الهجري': 'Hijri date adjustment', 'يبدأ اليوم الهجري عند المغرب': 'The Hijri day begins at Maghrib', 'الأرقام': 'Digits',
  'نظام ٢٤ ساعة': '24-hour clock', 'اتجاه الشاشة': 'Screen rotation', 'تسجيلات المسجد والصوت': 'The mosque\u2019s recordings and volume',
  'إن لم يُحمَّل تسجيل تُسمع نغمة قصيرة. يُسمع أذان الفجر عند الفجر فقط، وتسجيل الأذان الآخر في بقية الصلوات.':
    'Without a recording a short tone sounds. The Fajr adhan is heard at Fajr only, the other recording at the other prayers.',
  'أذان الفجر': 'Fajr adhan', 'أذان بقية الصلوات': 'Adhan of the other prayers', 'تجربة': 'Test', 'حذف': 'Remove', 'مستوى الصوت': 'Volume',
  'إيقاف الصوت': 'Stop the sound', 'الإعلانات': 'Announcements',
  'تُعرض الإعلانات بالتناوب، وما طال منها يُعرض سطرًا بعد سطر في صفحات تتوالى. التاريخان اختياريان.':
    'Announcements are shown in turn; a long one is shown a line at a time, one page after another. Both dates are optional.',
  'إضافة إعلان': 'Add an announcement', 'رمضان والجمعة والليل': 'Ramadan, Jumu\u2019ah and the night',
  'الإمساك والإفطار في رمضان': 'Imsak and iftar in Ramadan', 'الإمساك قبل الفجر (دقائق)': 'Imsak before Fajr (minutes)',
  'هدوء الشاشة من أذان الجمعة (دقائق، 0 بلا هدوء)': 'Quiet screen from the Jumu\u2019ah adhan (minutes, 0: none)',
  'تعتيم الشاشة ليلًا إلى ساعة': 'Dim the screen to a clock at night', 'يبدأ بعد أذان العشاء (دقائق)': 'Starts after the Isha adhan (minutes)',
  'وينتهي قبل الفجر (دقائق)': 'and ends before Fajr (minutes)', 'جدول المواقيت': 'Timetable',
  'ملف CSV بسطر عناوين: date,fajr,sunrise,dhuhr,asr,maghrib,isha وأعمدة إقامة اختيارية (fajr_iqama …)، والتاريخ 2026-05-12 أو 12/05/2026، والأوقات بنظام 24 ساعة. أيام الجدول تُقدَّم على الحساب.':
    'A CSV file with a heading line date,fajr,sunrise,dhuhr,asr,maghrib,isha and optional iqama columns (fajr_iqama …), dates as 2026-05-12 or 12/05/2026, times on the 24-hour clock. The table\u2019s days win over the calculation.',
  'استيراد جدول': 'Import a timetable', 'حذف الجدول': 'Remove the timetable', 'تعديل يوم': 'Set a day by hand',
  'اعتماد أوقات هذا اليوم': 'Use these times for this day', 'إلغاء تعديل هذا اليوم': 'Undo this day\u2019s times',
  'الخانة الفارغة تبقى على الجدول أو الحساب.': 'An empty field keeps the table\u2019s or the calculated time.', 'ملف الإعدادات': 'Settings file',
  'ملف واحد فيه كل الإعدادات والجدول والتسجيلات، لإعداد شاشات المسجد الأخرى مثلها.':
    'One file with every setting, the timetable and the recordings, to set up the mosque\u2019s other screens alike.',
  'تصدير الإعدادات': 'Export the settings', 'استيراد ملف إعدادات': 'Import a settings file', 'البرنامج': 'Program',
  'تحديث إلى الإصدار': 'Update to build', 'تحديث': 'Update', 'إغلاق البرنامج': 'Close the program', 'استعادة الافتراضي': 'Restore the defaults',
  'حفظ': 'Save', 'إلغاء': 'Cancel', 'لا': 'No', 'من': 'From', 'إلى': 'To',
  // Choices made by the panel's script.
  'الأذان (التسجيل أو النغمة)': 'Adhan (recording or tone)', 'نغمة قصيرة': 'Short tone', 'بلا صوت': 'No sound',
  '0° أفقي': '0° landscape', '90° عمودي': '90° portrait', '180° أفقي مقلوب': '180° landscape, upside down', '270° عمودي مقلوب': '270° portrait, upside down',
  'بلا تغيير': 'No change', 'موقع آخر (إحداثيات)': 'Another place (coordinates)', 'الجمهور (شافعي)': 'Majority (Shafi)', 'حنفي': 'Hanafi',
  'دقائق بعد الأذان': 'Minutes after the adhan', 'وقت ثابت': 'Fixed time', 'يعمل دون البرنامج المضيف': 'Running without the host program',
  'منتصف الليل': 'Middle of the night', 'سُبع الليل': 'Seventh of the night', 'زاوية الشفق': 'Twilight angle',
  'أقرب خط عرض (48.5 درجة)': 'Nearest latitude (48.5°)', 'أقرب خط عرض (45 درجة)': 'Nearest latitude (45°)',
  'آخر يوم اكتملت فيه الأوقات': 'Last day with every time',
  'رابطة العالم الإسلامي': 'Muslim World League', 'الهيئة المصرية العامة للمساحة': 'Egyptian General Authority of Survey',
  'جامعة العلوم الإسلامية بكراتشي': 'University of Islamic Sciences, Karachi', 'أم القرى': 'Umm al-Qura', 'الجمعية الإسلامية لأمريكا الشمالية': 'ISNA',
  'دبي': 'Dubai', 'الكويت': 'Kuwait', 'قطر': 'Qatar', 'منطقة الخليج': 'Gulf region', 'سنغافورة': 'Singapore',
  'ماليزيا (إدارة التنمية الإسلامية)': 'Malaysia (JAKIM)', 'إندونيسيا (وزارة الشؤون الدينية)': 'Indonesia (KEMENAG)',
  'رئاسة الشؤون الدينية التركية': 'Turkey (Diyanet)', 'معهد الجيوفيزياء بطهران': 'Institute of Geophysics, Tehran',
  'الجعفري (مؤسسة ليفا، قم)': 'Jafari (Leva Institute, Qum)', 'اتحاد المنظمات الإسلامية في فرنسا': 'France (UOIF)',
  'الإدارة الدينية لمسلمي روسيا': 'Russia (Spiritual Administration)', 'المغرب (وزارة الأوقاف)': 'Morocco (Ministry of Habous)',
  'الجزائر (وزارة الشؤون الدينية)': 'Algeria (Ministry of Religious Affairs)', 'لجنة رؤية الهلال': 'Moonsighting Committee', 'طريقة مخصصة': 'Custom method',
  // The section of this module's own settings.
  'اللغة والخط والجمعة': 'Language, type and Jumu\u2019ah', 'اللغة الثانية': 'Second language', 'العربية وحدها': 'Arabic alone',
  'الوقت الأبرز': 'The most prominent time', 'عدد صلوات الجمعة': 'Number of Jumu\u2019ah prayers', 'الجمعة الأولى': 'First Jumu\u2019ah',
  'الجمعة الثانية': 'Second Jumu\u2019ah', 'الجمعة الثالثة': 'Third Jumu\u2019ah', 'عند أذان الظهر': 'after the adhan',
  'تبدأ': 'Starts', 'الإقامة بعد (دقائق)': 'Iqama after (minutes)', 'الهدوء (دقائق)': 'Quiet (minutes)',
  'الوقت من ساعة الجهاز وحدها: لم ينجح طلب الوقت في آخر يوم': 'The time comes from the PC\u2019s clock alone: no time query succeeded in the last day',
  'الوقت من خادم الوقت': 'The time comes from a time server',
  'يجب أن تأتي بعد الصلاة السابقة': 'must come after the previous prayer',
  'لم تُحفظ الإعدادات: صحّح ما عُلّم': 'Not saved: correct what is marked', 'أدخل رقمًا': 'Enter a number', 'أدخل عددًا صحيحًا': 'Enter a whole number',
  'قيمة غير صحيحة': 'Not a valid value', 'قيمة لا تعرفها هذه النسخة': 'A value this build does not know', 'نص غير صحيح': 'Not a valid text',
  'المطلوب وقت بصيغة ساعة:دقيقة': 'A time as hours:minutes is needed', 'المنطقة الزمنية غير معروفة': 'Unknown time zone',
  'الموقع غير مكتمل': 'The place is incomplete', 'لم تُحفظ التعديلات. أتريد إغلاق الإعدادات دون حفظها؟': 'The changes are not saved. Close the settings without saving them?',
  'إغلاق دون حفظ': 'Close without saving', 'أُعيدت الإعدادات إلى الافتراضي': 'The settings were reset to the defaults',
  'تعود كل الإعدادات إلى الافتراضي (تبقى التسجيلات). أتريد ذلك؟': 'Every setting goes back to its default (the recordings stay). Do that?',
  'يُغلق البرنامج وتنطفئ شاشة المواقيت. أتريد إغلاقه؟': 'The program closes and the prayer-times screen goes dark. Close it?',
  'يحل ما في الملف محل كل الإعدادات والجدول والتسجيلات. أتريد استيراده؟': 'The file replaces every setting, the timetable and the recordings. Import it?',
  'استيراد': 'Import', 'جارٍ التحديث…': 'Updating…', 'تم التحديث': 'Updated', 'تعذر التحديث': 'The update failed',
  'لا يوجد جدول مستورد: الأوقات بالحساب': 'No imported timetable: the times are calculated',
  'الاسم أطول من سطر على الشاشة: يُقطع ما بعده': 'The name is longer than a line on the screen: the rest is cut',
  'النغمة': 'The tone', 'النغمة (يُحذف التسجيل عند الحفظ)': 'The tone (the recording is removed at Save)',
  'اختر يومًا لتعديل أوقاته': 'Choose a day to set its times', 'أدخل وقتًا واحدًا على الأقل لهذا اليوم': 'Enter at least one time for this day',
  'لم يُستورد الملف': 'The file was not imported', 'الاستيراد': 'the import',
  'هذه تعديلات لم تُحفظ حين أُغلقت الإعدادات لطول الانتظار': 'These are changes not saved when the settings closed after a long wait',
  // The source from afar, the screen's place and the fleet's heartbeat.
  'الإدارة عن بعد': 'Managed from afar',
  'تتبع الشاشة مصدرًا منشورًا واحدًا لكل شاشات المسجد: يجلبه البرنامج كل بضع دقائق، وما يضبطه المصدر يُقفل هنا.':
    'The screen follows one published source for every screen of the mosque: the program fetches it every few minutes, and what the source sets is locked here.',
  'المصدر': 'Source', 'التوقيع': 'Signature', 'المفتاح العام': 'Public key', 'المفتاح التالي (لتبديل المفاتيح)': 'Next key (for a change of keys)',
  'رقم المسجد': 'Mosque id', 'مكان هذه الشاشة': 'This screen\u2019s place', 'رابط نبض المتابعة (اختياري)': 'Heartbeat URL for monitoring (optional)',
  'لا مصدر: الإعدادات كلها من هذه الشاشة': 'No source: every setting comes from this screen',
  'القاعة الرئيسية': 'Main hall', 'مصلى النساء': 'Women\u2019s hall', 'المدخل': 'Entrance', 'مكان آخر': 'Elsewhere',
  'بلا توقيع': 'Not signed', 'توقيع في ملف منفصل (.sig)': 'Signature in a file beside it (.sig)', 'توقيع داخل المستند': 'Signature inside the document',
  'لا مصدر (الإعدادات من هذه الشاشة)': 'No source (settings from this screen)', 'جدول بيانات منشور (CSV)': 'Published spreadsheet (CSV)',
  'مستند JSON': 'JSON document', 'رابط المستند': 'Document URL', 'رابط ورقة الإعدادات': 'Settings tab URL',
  'رابط ورقة الجدول': 'Timetable tab URL', 'رابط ورقة الإعلانات': 'Announcements tab URL',
  'بصمة مفتاح التوقيع: …': 'Signing key fingerprint: …', 'بصمة مفتاح التوقيع: تعذر حسابها': 'Signing key fingerprint: could not be computed',
  // The host's refusals of a check (remote.mjs, HOST_ERRORS).
  'تعذر الوصول إلى المصدر (لا شبكة أو الخادم لا يجيب)': 'The source could not be reached (no network, or the server does not answer)',
  'انتهت مهلة الاتصال بالمصدر': 'The connection to the source timed out',
  'ما أرسله المصدر أكبر من 1 ميغابايت، فلم يؤخذ': 'What the source sent is over 1 MB, so it was not taken',
  'أعاد المصدر التوجيه مرات كثيرة أو إلى رابط غير آمن (http)، فلم يؤخذ': 'The source redirected too often or to an unsafe (http) link, so it was not taken',
  'تعذر الاتصال الآمن بالمصدر (الشهادة أو TLS)': 'No secure connection to the source (its certificate or TLS)',
  'توقيع المستند غير صحيح أو مفقود، فلم يؤخذ': 'The document\u2019s signature is wrong or missing, so it was not taken',
  'غلاف المستند الموقّع غير صحيح، فلم يؤخذ': 'The signed document\u2019s envelope is not valid, so it was not taken',
  'رفض البرنامج المضيف إعداد المصدر (راجع الروابط والمفاتيح)': 'The program refused the source\u2019s settings (check the links and keys)',
  'تعذر حفظ ما جاء من المصدر على هذا الحاسوب (القرص ممتلئ أو ملف مشغول)، وبقيت النسخة السابقة': 'What came from the source could not be saved on this PC (disk full or a file in use); the previous copy stays',
  'ما أرسله المصدر ليس ما يُنتظر منه (صفحة ويب بدل ملف CSV، أو مستند ليس JSON)، فلم يؤخذ': 'What the source sent is not what it should be (a web page instead of CSV, or a document that is not JSON), so it was not taken',
  'لم يُتحقق من المصدر منذ أكثر من 48 ساعة: على الشاشة علامة صغيرة، والأوقات تُحسب هنا':
    'The source has not been checked for over 48 hours: the screen shows a small mark, and the times are computed here',
};

// Texts with numbers or names in them: a pattern and its English.
const PANEL_PATTERNS = [
  [/^(\S+): الإقامة (\d\d:\d\d) قبل أذان اليوم (\d\d:\d\d)، فتُقام عند الأذان$/,
    (m) => (PANEL_EN[m[1]] || m[1]) + ': the iqama ' + m[2] + ' is before today\u2019s adhan ' + m[3] + ', so it is held at the adhan'],
  [/^المصدر: (.+?): (.*)$/, (m) => 'Source: ' + (PANEL_EN[m[1]] || m[1]) + ': ' + m[2].replace(/، /g, ', ')],
  [/^بصمة مفتاح التوقيع \(SHA-256\): (.*)$/, (m) => 'Signing key fingerprint (SHA-256): ' + m[1].replace(/، /g, ', ')],
  [/^آخر تحقق ناجح: (.*)$/, (m) => 'Last good check: ' + (m[1] === 'لم يحدث بعد' ? 'not yet' : m[1])],
  [/^آخر تغيير أُخذ: (.*?)(?: \(الرقم التسلسلي (\d+)\))?$/, (m) => 'Last change taken: ' + (m[1] === 'لم يحدث بعد' ? 'not yet' : m[1]) + (m[2] ? ' (serial ' + m[2] + ')' : '')],
  [/^يضبط المصدر (\d+) من الإعدادات، وهي مقفلة هنا$/, (m) => 'The source sets ' + m[1] + ' settings, locked here'],
  [/^يضبطه المصدر: (.*)$/, (m) => 'Set by the source: ' + m[1]],
  [/^آخر خطأ: (.*) \(([^()]*)\)$/, (m) => 'Last error: ' + (PANEL_EN[m[1]] || (/^أجاب خادم المصدر بالرمز (\d{3})/.exec(m[1]) || [])[1] && 'the source\u2019s server answered ' + /(\d{3})/.exec(m[1])[1] || 'see the Arabic') + ' (' + (m[2] === 'لم يحدث بعد' ? 'not yet' : m[2]) + ')'],
  [/^لم يؤخذ المصدر: (.*)$/, () => 'The source was not taken (the reason in Arabic above)'],
  [/^المسموح من (-?[\d.]+) إلى (-?[\d.]+)(?: (\S+))?$/, (m) => 'Allowed: ' + m[1] + ' to ' + m[2] + (m[3] ? ' ' + ({ 'دقيقة': 'minutes', 'درجة': 'degrees', 'يوم': 'days' }[m[3]] || m[3]) : '')],
  [/^النص أطول من (\d+) حرفًا$/, (m) => 'Longer than ' + m[1] + ' characters'],
  [/^(.+) \(يُحفظ عند الحفظ\)$/, (m) => m[1] + ' (kept at Save)'],
  [/^لم يُستورد الجدول: (.*)$/, (m) => 'The timetable was not imported: ' + m[1]],
  [/^لم يُعتمد اليوم (\S+): (.*)$/, (m) => 'The day ' + m[1] + ' was not set: ' + m[2]],
  [/^قُرئ الجدول كاملًا، ويُعتمد عند الحفظ/, () => 'The whole timetable was read; it is used from Save on'],
  [/^الجدول من (\S+) إلى (\S+)/, (m) => 'The timetable runs from ' + m[1] + ' to ' + m[2]],
  [/^لم يُستورد الملف: (.*)$/, (m) => 'The file was not imported: ' + m[1]],
  [/^استُوردت الإعدادات من الملف (.*)$/, (m) => 'The settings were imported from the file ' + m[1]],
  [/^صُدّرت الإعدادات المحفوظة إلى الملف (.*)$/, (m) => 'The saved settings were exported to the file ' + m[1]],
  [/^التراجع عن (.*)$/, (m) => 'Undo ' + (PANEL_EN[m[1]] || m[1])],
  [/^لم تؤخذ من الإعدادات المحفوظة هذه القيم/, () => 'These stored values were not taken (they kept their defaults)'],
  [/^أطول من أن يظهر على الشاشة مرة واحدة: يُعرض في (.+) تتوالى في وقته$/,
    (m) => 'Too long to show at once: shown in ' + (m[1] === 'صفحتين' ? '2' : m[1].replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x660)).replace(/\D/g, '')) + ' pages in turn'],
];

// What each high-latitude rule does, in English (display.mjs has the
// Arabic), by rule.
const KEPT_EN = ' The sun\u2019s own sunrise and sunset stay wherever it rises and sets. No Fajr comes before the Isha of its night: where they come close or cross, they are put a minute apart around the middle between them.';
const BORROWED_EN = ' On a day the sun does not rise or set, what is missing is taken from latitude 48.5 degrees.';
export const HIGHLAT_HELP_EN = {
  middle: 'Fajr comes no earlier, and Isha no later, than the middle of the night (the night from Maghrib to the next sunrise).' + BORROWED_EN + KEPT_EN,
  seventh: 'Fajr is no further from sunrise, nor Isha from Maghrib, than a seventh of the night.' + BORROWED_EN + KEPT_EN,
  angle: 'Fajr is no further from sunrise, nor Isha from Maghrib, than the share of the night that the twilight angle is of sixty.' + BORROWED_EN + KEPT_EN,
  lat48: 'Where twilight does not end, Fajr and Isha take their share of the night at latitude 48.5 degrees; where the sun does not rise or set, what is missing is taken from there.' + KEPT_EN,
  lat45: 'Where twilight does not end, Fajr and Isha take their share of the night at latitude 45 degrees; where the sun does not rise or set, what is missing is taken from there.' + KEPT_EN,
  lastday: 'What the sun does not give is taken from the last day with every time: Fajr and Isha as long before sunrise and after Maghrib, and where there is no sunrise or sunset, by their distance from noon.' + KEPT_EN,
};

// A city's name in English, by its id.
export const CITY_EN = {
  makkah: 'Makkah', madinah: 'Madinah', riyadh: 'Riyadh', jeddah: 'Jeddah', dammam: 'Dammam', dubai: 'Dubai', abudhabi: 'Abu Dhabi',
  doha: 'Doha', kuwait: 'Kuwait', manama: 'Manama', muscat: 'Muscat', sanaa: 'Sanaa', amman: 'Amman', alquds: 'Al-Quds (Jerusalem)',
  beirut: 'Beirut', damascus: 'Damascus', baghdad: 'Baghdad', cairo: 'Cairo', alexandria: 'Alexandria', khartoum: 'Khartoum',
  tripoli: 'Tripoli', tunis: 'Tunis', algiers: 'Algiers', rabat: 'Rabat', casablanca: 'Casablanca', istanbul: 'Istanbul',
  tehran: 'Tehran', karachi: 'Karachi', lahore: 'Lahore', dhaka: 'Dhaka', kualalumpur: 'Kuala Lumpur', singapore: 'Singapore',
  jakarta: 'Jakarta', london: 'London', paris: 'Paris', berlin: 'Berlin', oslo: 'Oslo', tromso: 'Tromsø', stockholm: 'Stockholm',
  newyork: 'New York', toronto: 'Toronto', losangeles: 'Los Angeles', sydney: 'Sydney', capetown: 'Cape Town',
};

// The settings panel's tables by language: its texts, its patterns, the
// high-latitude rules' help and the cities' names. A language joins
// LANGUAGES2 once it has all four.
export const PANEL = {
  en: { texts: PANEL_EN, patterns: PANEL_PATTERNS, highLatHelp: HIGHLAT_HELP_EN, cities: CITY_EN },
};

// A panel text in `lang`, or '' where there is none (Arabic has none).
export function panelText(lang, arabic) {
  const table = PANEL[lang];
  if (!table) return '';
  const text = String(arabic).trim();
  if (table.texts[text]) return table.texts[text];
  for (const [re, f] of table.patterns) {
    const m = re.exec(text);
    if (m) return f(m);
  }
  return '';
}

// A panel text with its second-language wording after it, for places that
// hold plain text only (choices of a list, messages); the second language's
// words in an isolate of their own (U+2068 ... U+2069), so that its
// punctuation stays on its own side.
export const isolate = (text) => '\u2068' + text + '\u2069';
export function both(lang, arabic) {
  const other = panelText(lang, arabic);
  return other ? arabic + ' — ' + isolate(other) : arabic;
}

// Every text of every language here, for the check that the carried fonts
// draw them all.
export function allTexts() {
  const out = [...Object.values(WORDS_AR), ...Object.keys(PANEL_EN), ...Object.values(PANEL_EN), ...Object.values(CITY_EN)];
  for (const l of Object.values(LANGUAGES)) {
    out.push(l.name, l.sample, ...Object.values(l.words));
    for (const k of ['weekdays', 'months', 'hijriMonths']) out.push(...(l[k] || []));
    if (l.hijriEra) out.push(l.hijriEra);
  }
  return out;
}
