program p;
{ for, while and repeat loops whose limit is a parameter of the routine:
  up, then down, with no pass at all, at the ends of 32 bits, and over
  texts }

function Counted(lo, hi: Variant): Integer;
var i, n: Integer;
begin
  n := 0;
  for i := lo to hi do n := n * 10 + i;
  n := n * 10 + i;
  for i := hi downto lo do n := n * 10 + i;
  Result := n * 10 + i;
end;

procedure Passes(lo, hi: Variant);
var i, n: Integer;
begin
  n := 0;
  for i := lo to hi do n := n + 1;
  Print(n);
  Print(i);
  Print(TypeOf(i));
  for i := hi downto lo do n := n - 1;
  Print(n);
  Print(i);
end;

function WhileBelow(limit: Variant): Integer;
var i: Integer;
begin
  i := 0;
  while i < limit do i := i + 3;
  Result := i;
end;

function RepeatTo(limit: Variant): Integer;
var i: Integer;
begin
  i := 0;
  repeat i := i + 1 until i >= limit;
  Result := i;
end;

function Grow(limit: String): String;
begin
  Result := 'a';
  while Result < limit do Result := Result + 'a';
end;

var k: Integer;
begin
  Print(Counted(1, 3));
  Print(Counted(3, 1));
  Print(Counted(2, 2));
  Passes(2147483645, 2147483647);
  k := -2147483647 - 1;
  Passes(k, k + 2);
  Passes(3, 1);
  Print(WhileBelow(10));
  Print(WhileBelow(0));
  Print(RepeatTo(5));
  Print(RepeatTo(-3));
  Print(Grow('aaaa'));
  Print(Grow(''));
end.
